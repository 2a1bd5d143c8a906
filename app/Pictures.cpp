#include "app/Pictures.h"

#include <QIcon>
#include <QtGlobal>

void registerPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

QIcon programIcon()
{
    registerPictures();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/icon16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/icon32.xpm"), QSize(32, 32));
    return icon;
}
