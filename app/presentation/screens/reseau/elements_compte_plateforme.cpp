/*
 * Builds the frame shared by the account screens and decides which of its three pages is seen.
 * pagesCompte creates the pages and hands back their pointers; the caller passes these to
 * ouvrirCompte with its own subscription and suivi flag. ouvrirCompte picks pages by index, so the
 * order of insertion in pagesCompte and the indexes used there must change together. carteCompte
 * and ligneMouvementCompte make the white cards that fill the content.
 */
#include "app/presentation/screens/reseau/elements_compte_plateforme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/abonnement.h"

PagesCompte pagesCompte(QWidget* ecran, const QString& titre)
{
    AppTheme::fondEcran(*ecran);
    PagesCompte p;
    auto* colonne = new QVBoxLayout(ecran);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(titre, ecran));
    p.pages = new QStackedLayout;
    colonne->addLayout(p.pages, 1);
    p.pages->addWidget(pageChargement(ecran));
    p.etat = texteCentreEcran(QString(), QStringLiteral("etatCompte"), ecran);
    p.pages->addWidget(p.etat);
    p.contenu = new QWidget(ecran);
    p.disposition = new QVBoxLayout(p.contenu);
    p.disposition->setContentsMargins(24, 16, 24, 16);
    p.disposition->setSpacing(10);
    p.pages->addWidget(p.contenu);
    return p;
}

bool ouvrirCompte(const AccesOperateur& acces, const PagesCompte& pages, Abonnement& abonnement, bool& suivi)
{
    // While the access is still loading, the subscription and suivi are left alone, so an account
    // already followed is not started a second time afterwards.
    if (acces.etat == AccesOperateur::Etat::Chargement) {
        pages.pages->setCurrentIndex(0);
        return false;
    }
    // Clearing suivi together with the subscription lets a later granted access return true again
    // and restart the following. This comes before the refusal test, which may return.
    if (acces.etat == AccesOperateur::Etat::Restreint) {
        abonnement = Abonnement();
        suivi = false;
    }
    if (acces.refuse()) {
        pages.etat->setText(acces.message);
        pages.pages->setCurrentIndex(1);
        return false;
    }
    pages.pages->setCurrentIndex(2);
    // Two granted calls in a row give true, then false, so the caller subscribes once.
    if (suivi)
        return false;
    suivi = true;
    return true;
}

QVBoxLayout* carteCompte(const QString& nom, QWidget* parent, QVBoxLayout* disposition)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    // The selector carries the object name because QLabel derives from QFrame: a plain "QFrame"
    // rule would also style the labels inside the card.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    disposition->addWidget(carte);
    return colonne;
}

QWidget* ligneMouvementCompte(const QString& nom,
                              const QString& suffixe,
                              const QString& type,
                              const QString& detail,
                              const QString& montant,
                              QRgb couleur,
                              QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 10, 16, 10);
    auto* textes = new QVBoxLayout;
    // The suffix keeps the object names of different rows apart: with "_7" the labels are
    // "type_7", "detail_7" and "montant_7".
    textes->addWidget(texteEcran(type, QStringLiteral("type") + suffixe,
                                 AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), carte));
    textes->addWidget(
        texteEcran(detail, QStringLiteral("detail") + suffixe, AppTextStyles::texteLeger(), carte));
    rangee->addLayout(textes, 1);
    rangee->addWidget(texteEcran(
        montant, QStringLiteral("montant") + suffixe,
        AppTextStyles::texteCourant().avecGraisse(QFont::Bold).avecCouleur(QColor(couleur)), carte));
    return carte;
}
