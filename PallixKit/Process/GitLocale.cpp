#include "Process/GitLocale.h"

#include <locale.h>

namespace pallix::GitLocale {

bool isInstalled(const QString& name)
{
    // newlocale() loads the locale without touching this process's own, so
    // the check is safe on any thread.
    const locale_t loaded = newlocale(LC_ALL_MASK, name.toUtf8().constData(), locale_t(nullptr));
    if (loaded == locale_t(nullptr))
        return false;
    freelocale(loaded);
    return true;
}

QString choose(const InstalledCheck& installed)
{
    for (const QString& name : {QStringLiteral("en_US.UTF-8"), QStringLiteral("C.UTF-8")}) {
        if (installed(name))
            return name;
    }
    return QStringLiteral("C");
}

const QString& forChildren()
{
    static const QString locale = choose(isInstalled);
    return locale;
}

}  // namespace pallix::GitLocale
