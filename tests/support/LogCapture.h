/*
 * Captures messages of one category by installing a global Qt message handler for the object's
 * lifetime, and restores the previous handler on destruction. The category and collected lines are
 * static, because the handler is a plain function pointer with no object. A new capture therefore
 * clears the lines of any earlier one.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace pallix::test {

// Collects the messages of one logging category, of any level, while alive.
class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return s_lines; }
    bool contains(const QString& text) const
    {
        for (const QString& line : s_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    // Messages of other categories are dropped here, not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (qstrcmp(context.category, s_category) == 0)
            s_lines.append(message);
    }

    static inline const char* s_category = "";
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

}  // namespace pallix::test
