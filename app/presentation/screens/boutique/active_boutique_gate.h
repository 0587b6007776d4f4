#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

struct AppBoutiqueResume;
class QStackedLayout;

// Stands in front of a shop screen. Without an active shop: the accessible shops ("indicateurChargement"
// while they load, "erreurBoutiques", EcranAccesSuspendu, "aucuneBoutique", the automatic choice of a
// single shop, or the list "choixBoutique" with a line "boutique_<id>" per shop and "texteRetraits").
// With one: starts the mirror, the replay and the warm-up for it, then shows the warm-up screen during
// the warm-up's first phase and otherwise OfflineBanner above the screen.
//
// Ownership: the gate takes the screen over.
class ActiveBoutiqueGate final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveBoutiqueGate)

public:
    ActiveBoutiqueGate(Conteneur& conteneur, QWidget* ecran, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    void construireSansBoutique(Lecteur& l);
    // Shows the no-shop page of that key, made by faire unless the page shown has the key already;
    // no faire: none.
    void afficherSansBoutique(const QString& cle, const std::function<QWidget*()>& faire);
    QWidget* listeChoix(const QList<AppBoutiqueResume>& boutiques, int nombreRefusees);
    // The active shop changes to that one after the current build; a loading page stands meanwhile.
    void choisirApres(const QString& cle, const QString& id);

    QStackedLayout* m_pile = nullptr;
    QWidget* m_pageBoutique = nullptr;
    QWidget* m_pageWarmup = nullptr;
    QPointer<QWidget> m_pageSansBoutique;
    QString m_clePage;
};
