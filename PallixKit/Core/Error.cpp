#include "Core/Error.h"

namespace pallix {

QString Error::details() const
{
    return {};
}

const char* Error::what() const noexcept
{
    try {
        m_what = description().toStdString();
    } catch (...) {
        return "pallix::Error";
    }
    return m_what.c_str();
}

}  // namespace pallix
