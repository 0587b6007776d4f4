/*
 * Writes and reads plain text through the application's one shared clipboard object.
 */
#include "platform/system/presse_papiers.h"

#include <QClipboard>
#include <QGuiApplication>

void copierTexte(const QString& texte)
{
    QGuiApplication::clipboard()->setText(texte);
}

QString texteCopie()
{
    return QGuiApplication::clipboard()->text();
}
