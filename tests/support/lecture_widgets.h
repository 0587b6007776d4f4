#pragma once

// Readers of the shown widgets, for the screen tests.

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>

// None when racine is none (a widget looked up before it was built), so that a wait reads on.
template <typename W = QWidget> W* visible(QWidget* racine, const QString& nom)
{
    if (!racine)
        return nullptr;
    for (W* w : racine->findChildren<W*>(nom))
        if (w->isVisible())
            return w;
    return nullptr;
}

// A widget looked up inside a QTRY_* may not exist yet, or be rebuilt: these read false while it is missing.
inline bool estVisible(const QWidget* w)
{
    return w && w->isVisible();
}
inline bool estMasque(const QWidget* w)
{
    return w && !w->isVisible();
}
inline bool estActif(const QWidget* w)
{
    return w && w->isEnabled();
}

inline QStringList textesVisibles(QWidget* racine)
{
    QStringList textes;
    for (QLabel* l : racine->findChildren<QLabel*>())
        if (l->isVisible())
            textes << l->text();
    return textes;
}

// "on", "off" or "absent".
inline QString etatBouton(QWidget* racine, const QString& nom)
{
    QPushButton* b = visible<QPushButton>(racine, nom);
    return !b ? QStringLiteral("absent") : b->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
}

inline QString texte(QWidget* racine, const QString& nom)
{
    QLabel* l = visible<QLabel>(racine, nom);
    return l ? l->text() : QString();
}

// Once the button shows and takes clicks (a screen turns its buttons off while it writes).
inline void cliquer(QWidget* racine, const QString& nom)
{
    QAbstractButton* b = nullptr;
    QTRY_VERIFY2((b = visible<QAbstractButton>(racine, nom)) && b->isEnabled(), qPrintable(nom));
    b->click();
}
