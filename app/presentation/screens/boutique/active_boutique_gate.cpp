/*
 * Decides which page of a single QStackedLayout is in front: the shop page, the warm-up page, or a
 * replaceable page for the time without an active shop. construire branches on the active shop,
 * and construireSansBoutique turns the state of the accessible shops into a page and a key.
 * afficherSansBoutique compares that key with the last one, so a rebuild that changes nothing
 * keeps the widget on screen. A choice, clicked or automatic, is written to
 * activeBoutiqueIdProvider, which construire watches, and so leads to the other branch.
 */
#include "app/presentation/screens/boutique/active_boutique_gate.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/presentation/screens/boutique/cold_start_loading_screen.h"
#include "app/presentation/screens/boutique/ecran_acces_suspendu.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/shell/offline_banner.h"

namespace
{

QWidget* pageTexte(const QString& nom, const QString& texte, const StyleTexte& style, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(24, 24, 24, 24);
    auto* etiquette = new QLabel(texte, page);
    // The name goes on the label and not on the page, so a search by name finds the text itself.
    etiquette->setObjectName(nom);
    etiquette->setAlignment(Qt::AlignCenter);
    etiquette->setWordWrap(true);
    appliquerStyleTexte(etiquette, style);
    colonne->addWidget(etiquette);
    return page;
}

} // namespace

// The shop page and the warm-up page are built once and stay in the stack. Switching between them
// therefore keeps the state of the wrapped screen.
ActiveBoutiqueGate::ActiveBoutiqueGate(Conteneur& conteneur, QWidget* ecran, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("activeBoutiqueGate"));
    m_pile = new QStackedLayout(this);
    m_pageBoutique = new QWidget(this);
    auto* colonne = new QVBoxLayout(m_pageBoutique);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new OfflineBanner(conteneur, m_pageBoutique));
    // A null screen is accepted and leaves the banner alone on the page. Otherwise the layout
    // makes m_pageBoutique the screen's parent, and the stretch gives it the height the banner
    // leaves.
    if (ecran)
        colonne->addWidget(ecran, 1);
    m_pile->addWidget(m_pageBoutique);
    m_pageWarmup = new ColdStartLoadingScreen(this);
    m_pile->addWidget(m_pageWarmup);
    partie([this](Lecteur& l) { construire(l); });
}

void ActiveBoutiqueGate::construire(Lecteur& l)
{
    const std::optional<QString> active = l.watch(activeBoutiqueIdProvider);
    if (!active) {
        // Returning here leaves the three start providers below unwatched in a build without a
        // shop.
        construireSansBoutique(l);
        return;
    }
    // In this order, within one build.
    l.watch(demarrerSyncProvider);
    l.watch(demarrerRejeuProvider);
    l.watch(demarrerColdStartProvider);
    const bool premierePhase = l.watch(coldStartStateProvider).phase == ColdStartPhase::phase1;
    // No page without a shop uses an empty key, so this call drops the one left over from the
    // choice. It brings nothing to the front itself; the next line does that.
    afficherSansBoutique({}, nullptr);
    m_pile->setCurrentWidget(premierePhase ? m_pageWarmup : m_pageBoutique);
}

void ActiveBoutiqueGate::afficherSansBoutique(const QString& cle, const std::function<QWidget*()>& faire)
{
    // The key alone is not enough: after a call without faire the key is stored but there is no
    // page.
    if (m_pageSansBoutique && cle == m_clePage) {
        m_pile->setCurrentWidget(m_pageSansBoutique);
        return;
    }
    // Deletion is deferred because the change may come from a click on one of this page's own
    // buttons, whose signal could still be running.
    if (m_pageSansBoutique)
        m_pageSansBoutique->deleteLater();
    m_clePage = cle;
    m_pageSansBoutique = faire ? faire() : nullptr;
    if (m_pageSansBoutique) {
        m_pile->addWidget(m_pageSansBoutique);
        m_pile->setCurrentWidget(m_pageSansBoutique);
    }
}

// The tests go from error to loading to the content, so that the value is read only once it is
// known to be there.
void ActiveBoutiqueGate::construireSansBoutique(Lecteur& l)
{
    const EtatAsync<BoutiquesAccessibles> etat = l.watch(accessibleBoutiquesDetailProvider);
    if (etat.aErreur()) {
        const QString texte =
            QStringLiteral("Erreur de chargement des boutiques : ") + descriptionEchec(etat.exception());
        // The message is part of the key: the same error keeps its page, a different one replaces
        // it.
        afficherSansBoutique(QStringLiteral("erreur ") + texte, [this, texte] {
            return pageTexte(QStringLiteral("erreurBoutiques"), texte,
                             AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), this);
        });
        return;
    }
    if (etat.enChargement() || !etat.valeur()) {
        afficherSansBoutique(QStringLiteral("chargement"), [this] { return pageChargement(this); });
        return;
    }
    const BoutiquesAccessibles acces = *etat.valeur();
    // Refusals decide the page only when no shop is left. With 0 shops and 2 refused the page is
    // "suspendu 2"; with 0 and 0 it is "aucune"; with 1 shop and 2 refused the shop is chosen
    // automatically; with 3 and 2 the list appears with a notice.
    if (acces.boutiques.isEmpty() && acces.nombreRefusees > 0) {
        afficherSansBoutique(QStringLiteral("suspendu %1").arg(acces.nombreRefusees), [this, acces] {
            return new EcranAccesSuspendu(conteneur(), acces.nombreRefusees, this);
        });
        return;
    }
    if (acces.boutiques.isEmpty()) {
        afficherSansBoutique(QStringLiteral("aucune"), [this] {
            return pageTexte(QStringLiteral("aucuneBoutique"), QStringLiteral("Aucune boutique accessible."),
                             AppTextStyles::texteCourant(), this);
        });
        return;
    }
    if (acces.boutiques.size() == 1) {
        choisirApres(QStringLiteral("choix automatique "), acces.boutiques.front().id);
        return;
    }
    // The key holds everything the list displays. One refusal and the shops a1 "Nord" and b2 "Sud"
    // give "liste 1 a1=Nord b2=Sud", so a renamed shop or a new count rebuilds the list.
    QString cle = QStringLiteral("liste %1").arg(acces.nombreRefusees);
    for (const AppBoutiqueResume& b : acces.boutiques)
        cle += QLatin1Char(' ') + b.id + QLatin1Char('=') + b.nom;
    afficherSansBoutique(cle, [this, acces] { return listeChoix(acces.boutiques, acces.nombreRefusees); });
}

// The timer is started inside faire, which runs only when the page is made. Further builds with
// the same shop find the key unchanged and do not schedule the write again.
void ActiveBoutiqueGate::choisirApres(const QString& cle, const QString& id)
{
    afficherSansBoutique(cle + id, [this, id] {
        // After the current frame, so that the active shop does not change during this build.
        QPointer<Conteneur> c(&conteneur());
        // With the gate as context, Qt drops the call if the gate is destroyed first; the QPointer
        // covers a container that is gone by then.
        QTimer::singleShot(0, this, [c, id] {
            if (c)
                c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(id));
        });
        return pageChargement(this);
    });
}

QWidget* ActiveBoutiqueGate::listeChoix(const QList<AppBoutiqueResume>& boutiques, int nombreRefusees)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("choixBoutique"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Choisir une boutique"), page));
    auto* defilement = new QScrollArea(page);
    // The content follows the width of the viewport, so the lines fill it and the notice can wrap.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    auto* lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(16, 16, 16, 16);
    const QIcon iconeBoutique = style()->standardIcon(QStyle::SP_DirHomeIcon);
    const QIcon chevron = style()->standardIcon(QStyle::SP_ArrowRight);
    for (const AppBoutiqueResume& b : boutiques) {
        auto* ligne = new QPushButton(iconeBoutique, b.nom, contenu);
        ligne->setObjectName(QStringLiteral("boutique_") + b.id);
        ligne->setFlat(true);
        ligne->setCursor(Qt::PointingHandCursor);
        ligne->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; }"));
        auto* fleche = new QLabel(ligne);
        fleche->setPixmap(chevron.pixmap(16, 16));
        // The button paints its icon and name on the left by itself; this layout adds just the
        // arrow, pushed to the right edge by the stretch.
        auto* dispositionLigne = new QHBoxLayout(ligne);
        dispositionLigne->addStretch(1);
        dispositionLigne->addWidget(fleche);
        const QString id = b.id;
        // A click arrives outside a build, so the write needs no timer here, unlike in
        // choisirApres.
        connect(ligne, &QPushButton::clicked, this,
                [this, id] { conteneur().ecrire(activeBoutiqueIdProvider, std::optional<QString>(id)); });
        lignes->addWidget(ligne);
    }
    if (nombreRefusees > 0) {
        auto* retraits =
            new QLabel(QStringLiteral("Vous n'avez plus accès à %1 boutique(s). Contactez le propriétaire.")
                           .arg(nombreRefusees),
                       contenu);
        retraits->setObjectName(QStringLiteral("texteRetraits"));
        retraits->setWordWrap(true);
        appliquerStyleTexte(retraits, AppTextStyles::texteLeger());
        lignes->addWidget(retraits);
    }
    // Takes the spare height, so that a short list stays at the top.
    lignes->addStretch(1);
    defilement->setWidget(contenu);
    colonne->addWidget(defilement, 1);
    return page;
}
