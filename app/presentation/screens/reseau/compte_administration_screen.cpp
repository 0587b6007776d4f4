/*
 * Lays out a read-only account page with the shared account helpers, then feeds it from the
 * monitoring repository. The constructor creates the widgets first and registers construire()
 * last, because that function and its callback use them. construire() tests the current profile's
 * operator access before it subscribes to the fee balance, and a balance received goes straight to
 * the label without being stored. The history has its own source: it is given one function that
 * supplies the stream of movements and another, ligne(), that turns a movement into a row.
 */
#include "app/presentation/screens/reseau/compte_administration_screen.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/screens/reseau/elements_compte_plateforme.h"
#include "app/presentation/screens/reseau/historique_repliable.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/values/texte_erreur.h"

CompteAdministrationScreen::CompteAdministrationScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("compteAdministrationScreen"));
    const PagesCompte pages = pagesCompte(this, QStringLiteral("Compte administration"));
    m_pages = pages.pages;
    m_etat = pages.etat;
    QVBoxLayout* colonneCarte = carteCompte(QStringLiteral("carteFrais"), pages.contenu, pages.disposition);
    colonneCarte->addWidget(texteEcran(QStringLiteral("Solde des frais collectés"), QString(),
                                       AppTextStyles::texteLeger(), colonneCarte->parentWidget()));
    m_solde = texteEcran(QStringLiteral("0"), QStringLiteral("soldeFrais"), AppTextStyles::titre(),
                         colonneCarte->parentWidget());
    colonneCarte->addWidget(m_solde);
    m_historique = std::make_unique<HistoriqueRepliable<AppMouvementAdministration>>(
        HistoriqueRepliable<AppMouvementAdministration>::Noms{
            QStringLiteral("Voir l'historique complet (frais)"),
            QStringLiteral("Aucun frais collecté pour le moment."), QStringLiteral("aucunFrais"),
            QStringLiteral("listeFrais")},
        [this] {
            // The explicit this-> is needed: inside the constructor the plain name conteneur means
            // the parameter, which this lambda does not capture, and not the inherited accessor.
            return this->conteneur().lire(adminMonitoringRepositoryProvider)->ecouterMouvementsFrais();
        },
        [](const AppMouvementAdministration& m, QWidget* parent) { return ligne(m, parent); }, this,
        pages.contenu, pages.disposition);
    pages.disposition->addStretch(0);
    partie([this](Lecteur& l) { construire(l); });
}

// Defined here, where historique_repliable.h is included: the header only forward-declares the
// template, and unique_ptr needs the complete type to destroy m_historique.
CompteAdministrationScreen::~CompteAdministrationScreen() = default;

void CompteAdministrationScreen::construire(Lecteur& l)
{
    // The profile is watched because access depends on it. When ouvrirCompte returns false the
    // function stops before the repository is read, so no balance subscription is made on that
    // path.
    if (!ouvrirCompte(accesOperateur(l.watch(currentUserProfileProvider)), {m_pages, m_etat},
                      m_abonnementSolde, m_suivi))
        return;
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // The handle is kept in a member because the callback captures this and writes to m_solde. An
    // error changes nothing on the page: the label keeps its last balance, or the initial "0".
    m_abonnementSolde = depot->ecouterSoldeFrais().ecouter(
        [this](const Nombre& solde) { m_solde->setText(TextesCreditBoutique::entier(solde)); },
        [](std::exception_ptr) {});
}

QString CompteAdministrationScreen::libelleType(const QString& type)
{
    if (type == QLatin1String("frais_transfert_wallet"))
        return QStringLiteral("Frais de transfert");
    if (type == QLatin1String("frais_retrait_wallet"))
        return QStringLiteral("Frais de retrait");
    return type;
}

QWidget* CompteAdministrationScreen::ligne(const AppMouvementAdministration& m, QWidget* parent)
{
    // The date is appended with its own separator, so a movement without one ends cleanly: actor
    // "u1" and no date give "Acteur : u1".
    QString detail = QStringLiteral("Acteur : ") + m.acteurSourceId;
    if (m.date)
        detail += QStringLiteral(" — ") + TextesCreditBoutique::date(*m.date);
    // The plus sign and the success colour are fixed, so the row presents every movement as money
    // coming in, whatever the value of montantEnc.
    return ligneMouvementCompte(QStringLiteral("frais_") + m.id, QStringLiteral("Frais"), libelleType(m.type),
                                detail, QStringLiteral("+") + TextesCreditBoutique::entier(m.montantEnc),
                                CouleursApp::succes, parent);
}
