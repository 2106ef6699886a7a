#pragma once

#include "Core/Error.h"

#include <QString>

namespace pallix {

// A property list that parsed but does not hold the value expected of it (a
// key missing, a string where a date belongs), or bytes that are no property
// list at all.
class PlistFormatError : public Error {
public:
    explicit PlistFormatError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }

private:
    QString m_message;
};

}  // namespace pallix
