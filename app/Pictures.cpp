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
    // One drawn image for each size a desktop asks for, so that none is scaled from another.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/icon%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon pictureIcon(const QString &name)
{
    registerPictures();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/%1.xpm").arg(name));
    icon.addFile(QStringLiteral(":/pictures/%1@2x.xpm").arg(name));
    return icon;
}
