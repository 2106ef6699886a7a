#pragma once

#include <QStringList>

#include <initializer_list>

namespace pallix::test {

// A command line written as one string and split at its spaces:
// words("log --oneline -3") is {"log", "--oneline", "-3"}.
inline QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A command line word by word, for words that hold spaces themselves:
// argv({"commit", "-m", "two words"}).
inline QStringList argv(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

}  // namespace pallix::test
