/*
 * Sends a press and a release per character directly to the widget, each handled before the next.
 */
#include "tests/support/saisie_clavier.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void saisirTexte(QWidget* widget, const QString& texte)
{
    for (const QChar c : texte) {
        // 'é' gives key 0xC9, that of 'É', while the text stays 'é'.
        const int touche = c.isLetterOrNumber() ? c.toUpper().unicode() : (c == u' ' ? Qt::Key_Space : 0);
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &appui);
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &relache);
    }
}
