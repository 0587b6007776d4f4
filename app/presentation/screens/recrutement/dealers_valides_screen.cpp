/*
 * Keeps the last received list of dealers in memory and shows it as filtered cards. Two streams
 * feed the screen: the dealers, which go through recevoir() to afficher(), and the country codes,
 * which only cause the cards to be rebuilt. Typing in the search field calls afficher() too, on
 * the list already held, without a new query. A stack of three pages shows one state at a time:
 * loading, a message, or the content. Each card works out from the phone number whether it offers
 * a WhatsApp button, a warning or neither.
 */
#include "app/presentation/screens/recrutement/dealers_valides_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/utils/texte/whatsapp_utils.h"
#include "app/presentation/providers/recrutement/candidats_reseau_repository_provider.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"

namespace
{
// The count of documents read from which the notice about a shortened list appears. The notice
// spells out 200 in its own text, so the two must change together.
constexpr int limiteDocuments = 200;
constexpr int dureeMessageWhatsapp = 4000;

// The values are indexes in m_pages, so their order must stay that of the addWidget calls in the
// constructor: 0 loading, 1 message, 2 content.
enum Page { chargement, message, contenu };
} // namespace

DealersValidesScreen::DealersValidesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("dealersValidesScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Dealers validés"), this));
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    m_message = texteCentreEcran(QString(), QStringLiteral("messageDealers"), m_pages);
    m_pages->addWidget(m_message);

    auto* page = new QWidget(m_pages);
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(16, 16, 16, 0);
    m_recherche = new QLineEdit(page);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher par nom ou téléphone"));
    m_recherche->addAction(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::texteEstompe)),
                           QLineEdit::LeadingPosition);
    connect(m_recherche, &QLineEdit::textChanged, this, [this] { afficher(); });
    disposition->addWidget(m_recherche);
    m_nombre = texteEcran(QString(), QStringLiteral("nombreDealers"), AppTextStyles::texteLeger(), page);
    disposition->addWidget(m_nombre);
    m_limite = texteEcran(QStringLiteral("Liste limitée aux 200 premiers dealers validés trouvés."),
                          QStringLiteral("limiteDealers"),
                          AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), page);
    disposition->addWidget(m_limite);
    m_aucunResultat = texteCentreEcran(QStringLiteral("Aucun résultat pour cette recherche."),
                                       QStringLiteral("aucunResultat"), page);
    disposition->addWidget(m_aucunResultat, 1);
    m_modele =
        new ModeleListe<DealerValide>([](const DealerValide& d) { return d.id; },
                                      [](const DealerValide& d, int role) {
                                          return role == Qt::DisplayRole ? QVariant(d.nom) : QVariant();
                                      },
                                      this);
    m_liste = new VueListeCartes(page, [this](const QModelIndex& index, QWidget* parent) {
        return _carte(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeDealers"));
    m_liste->setModel(m_modele);
    disposition->addWidget(m_liste, 1);
    m_pages->addWidget(page);

    // The contact buttons follow the country referential.
    observer(indicatifsZeroConserveProvider, [this](const QSet<QString>& codes) {
        // The same set again would give the same cards, so the rebuild is skipped.
        if (codes == m_indicatifsZeroConserve)
            return;
        m_indicatifsZeroConserve = codes;
        // Each card fixed its contact part when it was built, and the dealers in the model have
        // not changed, so the cards must be rebuilt for the new codes to count.
        m_liste->reconstruireTout();
    });
    // Subscribed last, because the callbacks use the pages, the model and the list created above.
    // An error only switches to the message page; m_lus keeps the last list.
    m_abonnement = conteneur.lire(candidatsReseauRepositoryProvider)
                       ->ecouterDealersValides()
                       .ecouter([this](const DealersValidesLus& lus) { recevoir(lus); },
                                [this](std::exception_ptr) {
                                    _message(QStringLiteral(
                                        "Impossible de charger la liste des dealers. Réessayez plus tard."));
                                });
}

DealersValidesScreen::~DealersValidesScreen() = default;

void DealersValidesScreen::recevoir(const DealersValidesLus& lus)
{
    m_lus = lus;
    // Separates "nothing received yet" from "received and empty", which would both look like an
    // empty m_lus.
    m_recu = true;
    afficher();
}

void DealersValidesScreen::afficher()
{
    if (!m_recu) {
        m_pages->setCurrentIndex(Page::chargement);
        return;
    }
    if (m_lus.dealers.isEmpty()) {
        _message(QStringLiteral("Aucun dealer validé pour le moment."));
        return;
    }
    // Filtering starts from the full m_lus each time, so shortening the search text brings dealers
    // back.
    const QList<DealerValide> retenus = filtrerDealersValides(m_lus.dealers, m_recherche->text());
    m_modele->remplacer(retenus);
    m_nombre->setText(QString::number(retenus.size()) + QStringLiteral(" dealer(s)"));
    // Judged on the documents read, not on the dealers left by the search: with 200 read and 3
    // matching, the counter says 3 and the notice stays visible.
    m_limite->setVisible(m_lus.documentsLus >= limiteDocuments);
    // The list and the empty-result text take turns in the same stretching area, so exactly one of
    // them is visible.
    m_aucunResultat->setVisible(retenus.isEmpty());
    m_liste->setVisible(!retenus.isEmpty());
    m_pages->setCurrentIndex(Page::contenu);
}

void DealersValidesScreen::_message(const QString& texte)
{
    m_message->setText(texte);
    m_pages->setCurrentIndex(Page::message);
}

QWidget* DealersValidesScreen::_carte(const DealerValide& d, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("dealer_") + d.id);
    // The selector names this frame because QLabel derives from QFrame: a plain QFrame rule would
    // also give the labels inside the card a background and rounded corners.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                             .arg(cadre->objectName(), CouleursApp::nomCss(CouleursApp::surface)));
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(4);
    colonne->addWidget(texteEcran(d.nom, QStringLiteral("nom"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    // Zone and country are both optional. "Douala" and "Cameroun" give "Douala — Cameroun", one
    // alone appears without the dash, and with neither the label is not created.
    QStringList lieu;
    if (d.zone)
        lieu << *d.zone;
    if (d.pays)
        lieu << *d.pays;
    if (!lieu.isEmpty())
        colonne->addWidget(texteEcran(lieu.join(QStringLiteral(" — ")), QStringLiteral("zonePays"),
                                      AppTextStyles::texteLeger(), cadre));
    _zoneContact(d, cadre, colonne);
    colonne->addWidget(
        texteEcran(QStringLiteral("Dealer depuis (approx.) : ") + formaterDateCandidature(d.dateCreation),
                   QStringLiteral("depuis"), AppTextStyles::texteLeger(), cadre));
    return cadre;
}

void DealersValidesScreen::_zoneContact(const DealerValide& d, QWidget* carte, QVBoxLayout* colonne)
{
    if (!d.telephone) {
        colonne->addWidget(texteEcran(QStringLiteral("Pas de numéro"), QStringLiteral("pasDeNumero"),
                                      AppTextStyles::texteLeger(), carte));
        return;
    }
    QLabel* telephone =
        texteEcran(*d.telephone, QStringLiteral("telephone"), AppTextStyles::texteCourant(), carte);
    telephone->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colonne->addWidget(telephone);
    const AnalyseWhatsapp analyse = analyserNumeroWhatsapp(d.telephone, m_indicatifsZeroConserve);
    switch (analyse.etat) {
    case EtatNumeroWhatsapp::valide: {
        // Copied into the button's action, since analyse is gone by the time of the click. An
        // absent link becomes an empty text, which _ouvrirWhatsapp turns into the error message.
        const QString lien = analyse.lien().value_or(QString());
        auto* bouton = new SecondaryButton(
            QStringLiteral("Contacter sur WhatsApp"), [this, lien] { _ouvrirWhatsapp(lien); }, carte);
        bouton->setObjectName(QStringLiteral("contacterWhatsapp"));
        auto* rangee = new QHBoxLayout;
        rangee->addWidget(bouton);
        rangee->addStretch(1);
        colonne->addLayout(rangee);
        break;
    }
    // No button here: the number is shown above, and the user is asked to check it first.
    case EtatNumeroWhatsapp::sansIndicatif: {
        auto* rangee = new QHBoxLayout;
        auto* icone = new QLabel(carte);
        icone->setPixmap(iconeApp(QStringLiteral("information"), QColor(CouleursApp::accent)).pixmap(16, 16));
        rangee->addWidget(icone);
        rangee->addWidget(
            texteEcran(QStringLiteral("Numéro sans indicatif pays : vérifier avant de contacter"),
                       QStringLiteral("sansIndicatif"), AppTextStyles::texteLeger(), carte),
            1);
        colonne->addLayout(rangee);
        break;
    }
    // The number's text stays on the card, with neither button nor warning.
    case EtatNumeroWhatsapp::absent:
        break;
    }
}

void DealersValidesScreen::_ouvrirWhatsapp(const QString& lien)
{
    const QUrl adresse(lien, QUrl::StrictMode);
    // An address that strict parsing rejects is not passed to ouvrirLien; both failures give the
    // same message.
    if (!adresse.isValid() || !ouvrirLien(adresse))
        afficherMessage(this, QStringLiteral("Impossible d'ouvrir WhatsApp."), BarreMessage::Genre::Erreur,
                        dureeMessageWhatsapp);
}
