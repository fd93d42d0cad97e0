/*
 * Runs display lists: FrameIndex splits a tag list into frames at each ShowFrame and indexes
 * labels, and Timeline::gotoFrame gathers the target placement of each depth it touches, tells the
 * audio, queues the frame's scripts and side tags, then reconciles its list of DisplayObjects.
 * setCharacter gives each object its character, which can be a nested Timeline or a
 * ButtonInstance, so the objects form a tree that tick() walks. ButtonInstance keeps the children
 * of the records its mouse state shows plus its hit-test children. Objects placed by scripts carry
 * kNoTag and are left out of the timeline's reconciling.
 */
#include "swf/player/Timeline.h"

#include "swf/player/MovieStage.h"
#include "swf/player/StageAudio.h"

#include <algorithm>
#include <cctype>

namespace swf::player {

namespace {

// Case folding for labels and instance names; tolower gets each byte as unsigned char.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Only edit text with initial text has text; anything else, including a null body, gives an empty
// string.
QString textOf(const TagBody* body, std::uint8_t version)
{
    const auto* edit = body ? std::get_if<DefineEditText>(body) : nullptr;
    if (!edit || !edit->initialText)
        return {};
    // Movies before version 6 store text in the author's code page; Latin-1 is the
    // nearest guess.
    return version >= 6 ? QString::fromUtf8(*edit->initialText) : QString::fromLatin1(*edit->initialText);
}

} // namespace

// fresh resets the placement and takes only the fields the tag has (a missing character gives 0);
// otherwise the tag changes just the fields it carries.
void applyPlaceObject(Placement& p, const PlaceObject& tag, bool fresh)
{
    if (fresh) {
        p = Placement{};
        p.characterId = tag.characterId.value_or(0);
    } else if (tag.characterId) {
        p.characterId = *tag.characterId;
    }
    if (tag.matrix)
        p.matrix = *tag.matrix;
    if (tag.colorTransform)
        p.colorTransform = *tag.colorTransform;
    if (tag.ratio)
        p.ratio = *tag.ratio;
    if (tag.name)
        p.name = *tag.name;
    if (tag.clipDepth)
        p.clipDepth = *tag.clipDepth;
    if (tag.filters)
        p.filters = *tag.filters;
    if (tag.blendMode)
        p.blendMode = *tag.blendMode == BlendMode{1} ? BlendMode::Normal : *tag.blendMode;
    if (tag.cacheAsBitmap)
        p.cacheAsBitmap = *tag.cacheAsBitmap;
    if (tag.visible)
        p.visible = *tag.visible;
    if (tag.backgroundColor)
        p.background = *tag.backgroundColor;
    // Clip actions come only with a fresh placement and point into the tag, so the tag list has to
    // outlive the placement.
    if (fresh && !tag.clipActions.empty())
        p.clipActions = &tag.clipActions;
}

// ---------------------------------------------------------------------------------------

DisplayObject::DisplayObject(MovieStage& s) : stage(s), serial(s.objectCreated()), bornTick(s.tickCount()) {}

DisplayObject::~DisplayObject()
{
    // Children first, while the stage still counts them.
    sprite.reset();
    // Both children are released before objectDestroyed is reported.
    button.reset();
    stage.objectDestroyed(*this);
}

namespace {

// Makes the object show `placement`: a new character gets a fresh sprite or button.
void setCharacter(MovieStage& stage, DisplayObject& obj, int nesting, Timeline* container)
{
    // An id not in the library leaves the object with no character, no children and empty text.
    obj.character = stage.library().find(obj.placement.characterId);
    obj.sprite.reset();
    obj.button.reset();
    obj.text = textOf(obj.character, stage.library().swfVersion);
    if (!obj.character)
        return;
    if (const auto* sprite = std::get_if<DefineSprite>(obj.character)) {
        // When the stage refuses another nesting level, the object stays without a sprite and no
        // construct or load events are sent.
        if (!stage.mayCreate(nesting + 1))
            return;
        obj.sprite = std::make_unique<Timeline>(stage, sprite->tags, sprite->frameCount, nesting + 1, &obj, container);
        // For sprites the order is constructed, then the first frame entered, then loaded.
        stage.objectConstructed(obj);
        obj.sprite->enterFirstFrame();
        stage.objectLoaded(obj);
        return;
    } else if (const auto* button = std::get_if<DefineButton>(obj.character)) {
        if (!stage.mayCreate(nesting + 1))
            return;
        obj.button = std::make_unique<ButtonInstance>(stage, *button, nesting + 1, container);
    }
    // Buttons and all other characters are reported constructed and loaded at once.
    stage.objectConstructed(obj);
    stage.objectLoaded(obj);
}

} // namespace

// ---------------------------------------------------------------------------------------

FrameIndex::FrameIndex(const std::vector<Tag>& tags, int declaredFrames)
{
    // Each frame is a half-open range of tag indices that excludes its ShowFrame. For tags Place,
    // ShowFrame, Place, ShowFrame, End the frames are [0,1) and [2,3), and the lone End adds no
    // third frame.
    std::size_t start = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (std::holds_alternative<ShowFrame>(tags[i].body)) {
            starts_.push_back(start);
            ends_.push_back(i);
            start = i + 1;
        }
    }
    // Tags after the last ShowFrame (other than End) still make a frame.
    bool trailing = false;
    for (std::size_t i = start; i < tags.size(); ++i)
        trailing = trailing || !std::holds_alternative<End>(tags[i].body);
    if (trailing) {
        starts_.push_back(start);
        ends_.push_back(tags.size());
    }
    // The header's count is the length of the timeline: frames it claims beyond the tags
    // are empty, tags beyond it are never reached. A count of 0 takes what is there.
    std::size_t frames = declaredFrames > 0 ? static_cast<std::size_t>(declaredFrames) : starts_.size();
    // At least one frame, so count() − 1 is never negative where gotoFrame clamps.
    frames = std::max<std::size_t>(frames, 1);
    // Padding frames are empty ranges at tags.size(): with a declared 5 and 3 found, frames 3 and
    // 4 hold nothing. With a declared 2 and 3 found, the third frame is cut off.
    starts_.resize(frames, tags.size());
    ends_.resize(frames, tags.size());
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t i = starts_[f]; i < ends_[f]; ++i) {
            // Labels are stored lower-cased; emplace keeps the first frame of a duplicated label.
            if (const auto* label = std::get_if<FrameLabel>(&tags[i].body))
                labels_.emplace(lower(label->name), static_cast<int>(f));
        }
    }
}

std::optional<int> FrameIndex::labelFrame(const std::string& label) const
{
    // The lookup folds case too, so "Start" finds a label written "START".
    const auto it = labels_.find(lower(label));
    if (it == labels_.end())
        return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------------------------------

Timeline::Timeline(MovieStage& stage, const std::vector<Tag>& tags, int declaredFrames, int nesting,
                   DisplayObject* owner, Timeline* parent)
    : stage_(stage), tags_(tags), frames_(stage.frameIndex(tags, declaredFrames)), nesting_(nesting), owner_(owner),
      parent_(parent)
{
    // The id is what StageAudio keys this timeline's stream by.
    id_ = stage_.timelineCreated(this);
}

Timeline::~Timeline()
{
    // Children go before timelineDestroyed is reported.
    list_.clear();
    stage_.timelineDestroyed(id_);
}

void Timeline::enterFirstFrame()
{
    // With current_ at −1, frame 0 counts as a forward step from nothing and all its tags apply.
    current_ = -1;
    gotoFrame(0);
}

void Timeline::tick()
{
    // A one-frame timeline is never re-entered. At the last frame it wraps to 0, which gotoFrame
    // treats as a backward rebuild.
    if (playing_ && frames_->count() > 1)
        gotoFrame(current_ + 1 >= frames_->count() ? 0 : current_ + 1);
    const std::uint64_t now = stage_.tickCount();
    for (auto& [depth, obj] : list_) {
        if (obj->bornTick == now)
            continue; // placed in this tick: already showing its first frame
        if (obj->sprite)
            obj->sprite->tick();
        else if (obj->button)
            obj->button->tick();
    }
}

// state maps each touched depth to its target placement; an empty optional means the depth ends up
// empty.
void Timeline::applyFrameToState(int frame, DepthState& state, bool seedFromList) const
{
    for (std::size_t i = frames_->first(frame); i < frames_->last(frame); ++i) {
        const Tag& tag = tags_[i];
        const auto* place = std::get_if<PlaceObject>(&tag.body);
        const auto* remove = std::get_if<RemoveObject>(&tag.body);
        if (!place && !remove)
            continue;
        const std::uint16_t depth = place ? place->depth : remove->depth;
        auto it = state.find(depth);
        if (it == state.end()) {
            // First touch of this depth: it starts as shown (forward) or empty (rebuild).
            std::optional<Placement> seed;
            // Forward steps start from what the timeline placed and shows; script objects are
            // never used as seeds.
            if (seedFromList) {
                const auto live = list_.find(depth);
                if (live != list_.end() && live->second->placement.placeTag != kNoTag)
                    seed = live->second->placement;
            }
            it = state.emplace(depth, std::move(seed)).first;
        }
        std::optional<Placement>& slot = it->second;
        if (remove) {
            slot.reset();
        } else if (place->move && slot) {
            applyPlaceObject(*slot, *place, false);
        } else if (place->characterId) {
            // A new placement; a "replace" of an empty depth places its character too.
            // Moving an empty depth without a character does nothing.
            slot.emplace();
            applyPlaceObject(*slot, *place, true);
            // The index of the placing tag is the placement's identity: keepOrUpdate keeps an
            // object only while this index matches.
            slot->placeTag = i;
        }
    }
}

bool Timeline::keepOrUpdate(DisplayObject& obj, const std::optional<Placement>* target)
{
    // An object is kept only while its depth is still filled by the same PlaceObject tag; a
    // placement by another tag makes a new object.
    if (!target || !*target || (*target)->placeTag != obj.placement.placeTag)
        return false;
    const bool newCharacter = (*target)->characterId != obj.placement.characterId;
    // What a script took over stays as the script left it.
    const Placement before = obj.placement;
    obj.placement = **target;
    // Each scriptOwned bit keeps one property the script set against what the frame's tags say.
    if (obj.scriptOwned & ScriptOwned::Transform)
        obj.placement.matrix = before.matrix;
    if (obj.scriptOwned & ScriptOwned::Color)
        obj.placement.colorTransform = before.colorTransform;
    if (obj.scriptOwned & ScriptOwned::Visible)
        obj.placement.visible = before.visible;
    if (obj.scriptOwned & ScriptOwned::Name)
        obj.placement.name = before.name;
    if (obj.scriptOwned & ScriptOwned::Blend)
        obj.placement.blendMode = before.blendMode;
    // A move that changed the character gives the object a new sprite or button.
    if (newCharacter)
        setCharacter(stage_, obj, nesting_, this);
    return true;
}

void Timeline::reconcile(const DepthState& state, bool wholeList)
{
    // Objects whose placement is gone leave; kept ones take the properties of the target.
    // Objects placed by scripts (no placing tag) are left alone.
    if (wholeList) {
        // Backward: every object placed by this timeline is checked, and any whose depth is empty
        // or now comes from another tag is removed.
        for (auto it = list_.begin(); it != list_.end();) {
            if (it->second->placement.placeTag == kNoTag) {
                ++it;
                continue;
            }
            const auto target = state.find(it->first);
            if (keepOrUpdate(*it->second, target == state.end() ? nullptr : &target->second))
                ++it;
            else
                it = list_.erase(it);
        }
    } else {
        // Forward: only the depths the stepped-over frames touched are checked.
        for (const auto& [depth, target] : state) {
            const auto it = list_.find(depth);
            if (it == list_.end() || it->second->placement.placeTag == kNoTag)
                continue;
            if (!keepOrUpdate(*it->second, &target))
                list_.erase(it);
        }
    }
    // Filled depths with no object get a new one; with the same tag it was already kept above.
    for (const auto& [depth, target] : state) {
        if (!target || list_.count(depth))
            continue; // nothing there, kept above, or a script's object holds the depth
        // When the stage refuses another object, the depth stays empty in the list.
        if (!stage_.mayCreate(nesting_))
            continue;
        auto obj = std::make_unique<DisplayObject>(stage_);
        obj->depth = depth;
        obj->placement = *target;
        obj->container = this;
        DisplayObject& ref = *obj;
        list_.emplace(depth, std::move(obj));
        // The object is in the list before setCharacter, so it is already there while its sprite
        // enters its first frame.
        setCharacter(stage_, ref, nesting_, this);
    }
}

void Timeline::runFrameSideTags(int frame, bool runActions)
{
    // Init actions run before the frame's own script, wherever their tags stand.
    for (std::size_t i = frames_->first(frame); i < frames_->last(frame); ++i) {
        // Two passes: every DoInitAction of the frame is queued before any DoAction, whatever
        // their tag order.
        if (const auto* init = std::get_if<DoInitAction>(&tags_[i].body))
            stage_.queueInitActions(*this, *init);
    }
    for (std::size_t i = frames_->first(frame); i < frames_->last(frame); ++i) {
        const TagBody& body = tags_[i].body;
        if (const auto* action = std::get_if<DoAction>(&body)) {
            // With runActions false, frame scripts are skipped, but background colour and sounds
            // still take effect.
            if (runActions)
                stage_.queueActions(*this, action->actions);

        } else if (const auto* bg = std::get_if<SetBackgroundColor>(&body)) {
            // Only the root timeline sets the stage background.
            if (nesting_ == 0)
                stage_.setBackground(bg->color);
        } else if (const auto* sound = std::get_if<StartSound>(&body)) {
            if (StageAudio* audio = stage_.audio())
                audio->startSound(*sound);
        }
    }
}

void Timeline::gotoFrame(int frame, bool runActions)
{
    // With 10 frames, 12 becomes 9 and −3 becomes 0; showing the current frame again does nothing.
    frame = std::clamp(frame, 0, frames_->count() - 1);
    if (frame == current_)
        return;
    // Forward: the frames in between run their display-list tags on what is shown; only
    // the depths they touch change. Backward: the target frame is rebuilt from the first,
    // and objects whose placement is still the same are kept as they are (a sprite keeps
    // playing where it was).
    const bool forward = frame > current_;
    DepthState state;
    // From frame 3, going to 6 applies frames 4 to 6 on what is shown; going to 2 applies frames 0
    // to 2 starting from empty.
    for (int f = forward ? current_ + 1 : 0; f <= frame; ++f)
        applyFrameToState(f, state, forward);
    const int previous = current_;
    current_ = frame;
    // The audio gets the previous frame so it can tell a step in order from a jump.
    if (StageAudio* audio = stage_.audio())
        audio->frameEntered(*this, tags_, frame, previous);
    // The frame's own script is queued before the sprites it places queue their first
    // frames', so it runs first (a sprite's first frame sees what its parent set up).
    runFrameSideTags(frame, runActions);
    // A backward rebuild reconciles the whole list; a forward step reconciles only the depths it
    // touched.
    reconcile(state, !forward);
}

std::optional<int> Timeline::labelFrame(const std::string& label) const
{
    return frames_->labelFrame(label);
}

DisplayObject* Timeline::childByName(const std::string& name, bool caseSensitive) const
{
    // A case-sensitive search can match an empty name; the folded search skips unnamed objects.
    if (caseSensitive) {
        for (const auto& [depth, obj] : list_) {
            if (obj->placement.name == name)
                return obj.get();
        }
        return nullptr;
    }
    const std::string wanted = lower(name);
    for (const auto& [depth, obj] : list_) {
        if (!obj->placement.name.empty() && lower(obj->placement.name) == wanted)
            return obj.get();
    }
    return nullptr;
}

DisplayObject* Timeline::placeScriptObject(std::uint16_t depth, const TagBody* character, std::uint16_t characterId,
                                           const std::string& name)
{
    // Whatever held the depth is removed first, even when no new object can be made.
    list_.erase(depth);
    if (!stage_.mayCreate(nesting_))
        return nullptr;
    auto obj = std::make_unique<DisplayObject>(stage_);
    obj->depth = depth;
    obj->placement.characterId = characterId;
    obj->placement.name = name;
    obj->container = this;
    DisplayObject& ref = *obj;
    list_.emplace(depth, std::move(obj));
    // A character given by the script that has no library entry under this id is the script's own
    // sprite.
    if (character && !stage_.library().find(characterId)) {
        // A sprite of the script's own (createEmptyMovieClip): no dictionary entry.
        ref.character = character;
        if (const auto* sprite = std::get_if<DefineSprite>(character); sprite && stage_.mayCreate(nesting_ + 1)) {
            ref.sprite = std::make_unique<Timeline>(stage_, sprite->tags, sprite->frameCount, nesting_ + 1, &ref, this);
            stage_.objectConstructed(ref);
            ref.sprite->enterFirstFrame();
            stage_.objectLoaded(ref);
        }
    } else {
        setCharacter(stage_, ref, nesting_, this);
    }
    // Returns null when the depth holds no entry after the character was set up.
    return list_.count(depth) ? &ref : nullptr;
}

void Timeline::removeAt(std::uint16_t depth)
{
    list_.erase(depth);
}

void Timeline::swapDepths(std::uint16_t from, std::uint16_t to)
{
    if (from == to)
        return;
    // Both entries are lifted out and put back with their keys swapped; either depth may be empty.
    // kNoTag takes them out of the timeline's reconciling from then on.
    auto a = list_.extract(from);
    auto b = list_.extract(to);
    if (!a.empty()) {
        a.key() = to;
        a.mapped()->depth = to;
        // An object moved by a script is no longer the timeline's.
        a.mapped()->placement.placeTag = kNoTag;
        list_.insert(std::move(a));
    }
    if (!b.empty()) {
        b.key() = from;
        b.mapped()->depth = from;
        b.mapped()->placement.placeTag = kNoTag;
        list_.insert(std::move(b));
    }
}

// ---------------------------------------------------------------------------------------

ButtonInstance::ButtonInstance(MovieStage& stage, const DefineButton& def, int nesting, Timeline* container)
    : stage_(stage), def_(def), nesting_(nesting), container_(container)
{
    // Hit-test children are built once, in record order, and do not change with the mouse state.
    for (std::size_t i = 0; i < def_.records.size(); ++i) {
        if (def_.records[i].hitTest) {
            if (auto child = makeChild(i))
                hit_.push_back(std::move(child));
        }
    }
    rebuildShown();
}

ButtonInstance::~ButtonInstance() = default;

std::unique_ptr<DisplayObject> ButtonInstance::makeChild(std::size_t index)
{
    if (!stage_.mayCreate(nesting_))
        return nullptr;
    const ButtonRecord& record = def_.records[index];
    auto obj = std::make_unique<DisplayObject>(stage_);
    obj->depth = record.depth;
    obj->placement.characterId = record.characterId;
    obj->placement.matrix = record.matrix;
    obj->placement.colorTransform = record.colorTransform;
    obj->placement.filters = record.filters;
    obj->placement.blendMode = record.blendMode == BlendMode{1} ? BlendMode::Normal : record.blendMode;
    // For button children placeTag holds the record's index.
    obj->placement.placeTag = index;
    // Children belong to the timeline holding the button, not to the button.
    obj->container = container_;
    setCharacter(stage_, *obj, nesting_, container_);
    return obj;
}

void ButtonInstance::rebuildShown()
{
    std::vector<std::unique_ptr<DisplayObject>> next;
    std::vector<std::size_t> nextRecords;
    for (std::size_t i = 0; i < def_.records.size(); ++i) {
        const ButtonRecord& r = def_.records[i];
        bool wanted = false;
        switch (state_) {
        case ButtonState::Idle: wanted = r.up; break;
        case ButtonState::OverUp:
        // OutDown shows the same records as OverUp.
        case ButtonState::OutDown: wanted = r.over; break;
        case ButtonState::OverDown: wanted = r.down; break;
        }
        if (!wanted)
            continue;
        // A record shown in both states keeps its object (a sprite keeps playing).
        std::unique_ptr<DisplayObject> obj;
        for (std::size_t k = 0; k < shownRecords_.size(); ++k) {
            // A record already shown hands its object over, so it is not built again.
            if (shownRecords_[k] == i && shown_[k]) {
                obj = std::move(shown_[k]);
                break;
            }
        }
        if (!obj)
            obj = makeChild(i);
        if (obj) {
            next.push_back(std::move(obj));
            nextRecords.push_back(i);
        }
    }
    shown_.clear(); // drop the old objects before the new list counts
    shown_ = std::move(next);
    shownRecords_ = std::move(nextRecords);
    // Bottom first; records of equal depth keep their order.
    std::vector<std::size_t> order(shown_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable sort by depth: records of equal depth stay in record order.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return shown_[a]->depth < shown_[b]->depth; });
    std::vector<std::unique_ptr<DisplayObject>> sorted;
    std::vector<std::size_t> sortedRecords;
    for (std::size_t i : order) {
        sorted.push_back(std::move(shown_[i]));
        sortedRecords.push_back(shownRecords_[i]);
    }
    shown_ = std::move(sorted);
    shownRecords_ = std::move(sortedRecords);
}

void ButtonInstance::setState(ButtonState state)
{
    // Setting the current state again rebuilds nothing.
    if (state == state_)
        return;
    state_ = state;
    rebuildShown();
}

void ButtonInstance::tick()
{
    const std::uint64_t now = stage_.tickCount();
    for (auto& obj : shown_) {
        // Only shown children tick, and not those made in this tick; hit-test children never tick.
        if (obj->bornTick == now)
            continue;
        if (obj->sprite)
            obj->sprite->tick();
        else if (obj->button)
            obj->button->tick();
    }
}

// Maps a state change to its ButtonCondition flag, e.g. Idle to OverUp gives IdleToOverUp. Any
// pair not listed, such as OutDown to OverUp, gives 0.
std::uint16_t buttonCondition(ButtonState from, ButtonState to)
{
    using S = ButtonState;
    namespace C = ButtonCondition;
    if (from == S::Idle && to == S::OverUp) return C::IdleToOverUp;
    if (from == S::OverUp && to == S::Idle) return C::OverUpToIdle;
    if (from == S::OverUp && to == S::OverDown) return C::OverUpToOverDown;
    if (from == S::OverDown && to == S::OverUp) return C::OverDownToOverUp;
    if (from == S::OverDown && to == S::OutDown) return C::OverDownToOutDown;
    if (from == S::OutDown && to == S::OverDown) return C::OutDownToOverDown;
    if (from == S::OutDown && to == S::Idle) return C::OutDownToIdle;
    if (from == S::Idle && to == S::OverDown) return C::IdleToOverDown;
    if (from == S::OverDown && to == S::Idle) return C::OverDownToIdle;
    return 0;
}

} // namespace swf::player
