/*
 * Logs every download message delivered to its window handle so that tests can check their order
 * afterwards. The constructor wraps this object in a shared TMessageTarget that tests pass to the
 * worker, and the destructor calls Release on it. event() stores the number, LParam and text of
 * each download event. outcomes() and itemsDone() read that log.
 */
#pragma once
// Records the download worker's messages as a capture window receives them.
#include "app/ThreadUnit.h"

#include <QObject>
#include <utility>
#include <vector>

namespace qmtest {

class DownloadRecorder : public QObject {
public:
    struct Message {
        int msg;
        qint64 lParam;
        QString text;
    };

    DownloadRecorder() : handle(std::make_shared<TMessageTarget>(this)) {}
    ~DownloadRecorder() override { handle->Release(); }

    TWindowHandle handle;
    std::vector<Message> messages;

    // The error and item-done messages as (number, LParam), progress left out.
    std::vector<std::pair<int, qint64>> outcomes() const
    {
        std::vector<std::pair<int, qint64>> v;
        for (const Message& m : messages)
            if (m.msg == WM_DOWNLOAD_ERROR || m.msg == WM_DOWNLOAD_ITEMDONE)
                v.emplace_back(m.msg, m.lParam);
        return v;
    }
    int itemsDone() const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.msg == WM_DOWNLOAD_ITEMDONE;
        return n;
    }

protected:
    bool event(QEvent* e) override
    {
        // The range check assumes the message numbers from WM_DOWNLOAD_BEGIN to
        // WM_DOWNLOAD_ITEMDONE are contiguous, and every other event goes to QObject.
        if (e->type() >= QEvent::Type(WM_DOWNLOAD_BEGIN) && e->type() <= QEvent::Type(WM_DOWNLOAD_ITEMDONE)) {
            const auto* m = static_cast<TDownloadMessage*>(e);
            messages.push_back({ m->Msg(), m->LParam, m->Text });
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace qmtest
