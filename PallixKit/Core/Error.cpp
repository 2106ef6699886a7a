#include "Core/Error.h"

namespace pallix {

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
