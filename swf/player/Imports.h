#pragma once
// Shared libraries: a movie's ImportAssets tags name symbols exported by another movie
// file. resolveImports reads those files and puts copies of their definitions into the
// importing movie, each under a character id of its own, so the timelines and the renderer
// see one dictionary.
#include "swf/format/Movie.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace swf::player {

// Reads a file named by an import (relative to the movie); nullopt when there is none.
using ImportLoader = std::function<std::optional<QByteArray>(const QString& url)>;

// Replaces every root ImportAssets tag of `movie` by the definitions it brings in; imports
// that cannot be read or name nothing exported are dropped with a line in `problems`.
// Returns the number of symbols imported.
int resolveImports(Movie& movie, const ImportLoader& load, QStringList* problems = nullptr);

} // namespace swf::player
