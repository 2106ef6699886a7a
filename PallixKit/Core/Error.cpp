/*
 * Gives Error empty details by default, turns any exception into a user's sentence, and builds
 * what() from the description.
 */
#include "Core/Error.h"

namespace pallix {

QString Error::details() const
{
    return {};
}

QString Error::describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return known->description();
    return QString::fromUtf8(error.what());
}

const char* Error::what() const noexcept
{
    // what() is noexcept, so a throw while building the text returns a fixed name; m_what keeps
    // the returned buffer alive until the next call.
    try {
        m_what = description().toStdString();
    } catch (...) {
        return "pallix::Error";
    }
    return m_what.c_str();
}

}  // namespace pallix
