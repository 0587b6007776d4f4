// The page of the billing information screen: its fields, stamp block, display table, colour block,
// print and VAT settings.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/domain/valeurs/couleur_documents_utils.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/caisse/infos_facturation_screen.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutique/boutique_image_fields.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/reference/catalogue_racine_field.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

const QString routeImprimante = QStringLiteral("/imprimante-thermique");

// valeur is the plain code kept in the form's state and compared with it, read as Latin-1; libelle
// is what the user sees, read as UTF-8 because of its accents.
struct Choix {
    const char* valeur;
    const char* libelle;
};

// Codes have the form #RRGGBB in capitals and are compared as exact text. The default blue is
// written out again in _blocCouleurDocuments and in actualiserCouleur, so changing it means
// changing all three places.
const Choix paletteDocuments[] = {{"#1E3A8A", "Bleu (par défaut)"},
                                  {"#166534", "Vert foncé"},
                                  {"#A93226", "Rouge brique"},
                                  {"#C2410C", "Orange"},
                                  {"#5B21B6", "Violet"},
                                  {"#374151", "Gris anthracite"},
                                  {"#0F766E", "Turquoise"},
                                  {"#000000", "Noir"}};
// In this table and the two after it, the first entry is the one liste() selects when the stored
// value isn't found, so the order matters.
const Choix typesImprimante[] = {
    {"thermique_58", "Thermique 58mm"}, {"thermique_80", "Thermique 80mm"}, {"a4_ordinaire", "A4 ordinaire"}};
const Choix documentsParDefaut[] = {{"ticket", "Ticket"}, {"facture", "Facture"}};
// "ht" comes first and is also the value blocTva falls back to; the two should stay in step.
const Choix modesPrix[] = {{"ht", "Prix saisis hors taxes (HT)"},
                           {"ttc", "Prix saisis toutes taxes comprises (TTC)"}};

// Gives #rrggbb without the alpha part: 0xFF16A34A becomes #16a34a.
QString css(quint32 argb)
{
    return QColor::fromRgba(argb).name();
}

// Builds a combo box from one of the tables above, taking the table's size from its type. The
// callers connect their handlers afterwards, so the initial selection doesn't write into the
// state.
template <size_t N>
QComboBox* liste(const QString& nom, const Choix (&choix)[N], const QString& courant, QWidget* parent)
{
    auto* l = new QComboBox(parent);
    l->setObjectName(nom);
    for (const Choix& c : choix)
        l->addItem(QString::fromUtf8(c.libelle), QString::fromLatin1(c.valeur));
    // findData returns -1 for a value not in the table, and max turns that into 0, the first
    // entry.
    l->setCurrentIndex(std::max(0, l->findData(courant)));
    return l;
}

} // namespace

// A text field bound to cible that also refreshes the display table, whose rows depend on whether
// fields such as the SIRET or the slogan are filled in. cible points into the form's state and
// must stay valid for as long as the field exists.
AppTextField* InfosFacturationScreen::champ(
    QString* cible, const QString& nom, const QString& libelle, const QString& indication, QWidget* parent)
{
    AppTextField* c = champLie(cible, nom, libelle, indication, parent);
    connect(c->saisie(), &QLineEdit::textChanged, this, [this] { actualiserAffichage(); });
    return c;
}

// Builds the page from m_etat, block by block from top to bottom, and then runs the refreshes. The
// blocks create the widgets and leave colours, display table and currencies to those last calls,
// so a new block belongs before them.
QWidget* InfosFacturationScreen::page()
{
    // Without an active shop the image fields get an empty id.
    const QString boutique = conteneur().lire(activeBoutiqueIdProvider).value_or(QString());
    auto* page = new QWidget(this);
    const ColonneDefilante defilante = ecranAvecBarre(page, titre());
    defilante.zone->setObjectName(QStringLiteral("defilementFacturation"));
    QWidget* contenu = defilante.contenu;
    QVBoxLayout* colonne = defilante.colonne;
    const QString optionnel = QStringLiteral("Optionnel");

    ajouterSection(
        colonne, QStringLiteral("Informations de facturation"),
        QStringLiteral("Utilisées pour générer vos factures et tickets. Tous les champs sont optionnels."),
        contenu);
    m_logo = new BoutiqueLogoField(conteneur(), boutique, m_etat.infos.logoUrl, contenu);
    // The state is updated before the refresh, because the table's Logo row appears or disappears
    // with logoUrl.
    connect(m_logo, &ChampImageStockage::imageChangee, this, [this](const std::optional<QString>& url) {
        m_etat.infos.logoUrl = url;
        m_logo->definirImageUrl(url);
        actualiserAffichage();
    });
    suivreControle(m_logo);
    colonne->addWidget(m_logo);
    _blocCachet(colonne, contenu);

    colonne->addWidget(champ(&m_etat.siret, QStringLiteral("champSiret"), QStringLiteral("SIRET / NUI"),
                             optionnel, contenu));
    colonne->addWidget(champ(&m_etat.registre, QStringLiteral("champRegistre"),
                             QStringLiteral("Registre de commerce"), optionnel, contenu));
    colonne->addWidget(champ(&m_etat.email, QStringLiteral("champEmail"), QStringLiteral("Email de contact"),
                             optionnel, contenu));
    colonne->addWidget(champ(&m_etat.telephone, QStringLiteral("champTelephone"),
                             QStringLiteral("Téléphone de contact"), optionnel, contenu));
    blocPays(colonne, contenu);
    colonne->addWidget(
        champ(&m_etat.region, QStringLiteral("champRegion"), QStringLiteral("Région"), optionnel, contenu));
    colonne->addWidget(
        champ(&m_etat.ville, QStringLiteral("champVille"), QStringLiteral("Ville"), optionnel, contenu));
    colonne->addWidget(champ(&m_etat.adressePrecise, QStringLiteral("champAdressePrecise"),
                             QStringLiteral("Adresse précise"),
                             QStringLiteral("Optionnel — rue, quartier..."), contenu));
    // An address in the old form is shown as plain text next to the structured fields; it isn't
    // bound to any input.
    if (m_etat.ancienneAdresse) {
        QLabel* ancienne =
            texteEcran(QStringLiteral("Ancienne adresse : ") + *m_etat.ancienneAdresse +
                           QStringLiteral("\nStructurez les champs ci-dessus pour la remplacer."),
                       QStringLiteral("ancienneAdresse"), AppTextStyles::texteCourant(), contenu);
        ancienne->setStyleSheet(QStringLiteral("background: #EFF6FF; border-radius: 8px; padding: 10px;"));
        colonne->addWidget(ancienne);
    }
    colonne->addWidget(
        champ(&m_etat.slogan, QStringLiteral("champSlogan"), QStringLiteral("Slogan"), optionnel, contenu));
    colonne->addWidget(champ(&m_etat.conditions, QStringLiteral("champConditions"),
                             QStringLiteral("Conditions de vente"),
                             QStringLiteral("Optionnel — affiché en bas des factures"), contenu));

    ajouterSection(
        colonne, QStringLiteral("Affichage sur les documents"),
        QStringLiteral("Choisissez les éléments visibles sur le ticket et sur les autres documents (facture, "
                       "devis, bons de commande, avoir), indépendamment l'un de l'autre."),
        contenu);
    // Reserves the table's place between the section title and the colours. actualiserAffichage
    // fills it and later swaps the table there without moving the rest of the page.
    m_zoneTableau = new QVBoxLayout;
    colonne->addLayout(m_zoneTableau);
    _blocCouleurDocuments(colonne, contenu);
    blocParametresImpression(colonne, contenu);
    blocTva(colonne, contenu);

    // The button exists only if the printer route is registered, so it can't lead to an unknown
    // page.
    if (routeEnregistree(routeImprimante)) {
        auto* imprimante = new SecondaryButton(
            QStringLiteral("Configurer l'imprimante thermique"),
            [this] { conteneur().lire(appRouterProvider)->push(routeImprimante); }, contenu);
        imprimante->setObjectName(QStringLiteral("boutonImprimante"));
        colonne->addWidget(imprimante);
    }

    // The two message lines get their text from actualiserEnregistrement, the failure in one and
    // the success in the other.
    m_texteErreur = ligneMessage(QStringLiteral("messageErreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_texteErreur);
    m_texteSucces = ligneMessage(QStringLiteral("messageSucces"), 0xFF16A34A, contenu);
    colonne->addWidget(m_texteSucces);
    m_boutonEnregistrer = new BoutonOuProgression(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(_enregistrer(), this); }, contenu);
    m_boutonEnregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    colonne->addWidget(m_boutonEnregistrer);
    colonne->addStretch(1);

    // The free field receives the saved colour only when no swatch stands for it. A saved #166534
    // leaves the field empty and ticks the green swatch, while #123456 is written into the field.
    // No saved colour also leaves it empty.
    _ecrireChampCouleur(
        m_etat.couleurPerso &&
                std::none_of(std::begin(paletteDocuments), std::end(paletteDocuments),
                             [&](const Choix& c) { return *m_etat.couleurPerso == QLatin1String(c.valeur); })
            ? *m_etat.couleurPerso
            : QString());
    // The refreshes come last because they use widgets made by all the blocks.
    // actualiserEnregistrement closes the series so that the table's new boxes and the price mode
    // get the right enabled state.
    remplirDevises();
    actualiserAffichage();
    actualiserCouleur();
    actualiserEnregistrement();
    return page;
}

// Adds the business sector and the country. Both write their choice straight into m_etat.
void InfosFacturationScreen::blocPays(QVBoxLayout* colonne, QWidget* parent)
{
    m_secteur = new CatalogueRacineField(QStringLiteral("Secteur d'activité"),
                                         QStringLiteral("Rechercher un secteur..."), parent);
    m_secteur->setObjectName(QStringLiteral("champSecteur"));
    m_secteur->definirSecteurId(m_etat.secteurId);
    // The chosen id is stored and also handed back to the field, so that what it shows matches the
    // state.
    connect(m_secteur, &CatalogueRacineField::secteurChoisi, this, [this](const QString& id) {
        m_etat.secteurId = id;
        m_secteur->definirSecteurId(id);
    });
    // The sectors arrive through a stream that may deliver after the page has been replaced, so
    // the callback holds a guarded pointer and ignores a field that is gone.
    QPointer<CatalogueRacineField> secteur(m_secteur);
    // Keeping the subscription in a member lets it last beyond this method; building the page
    // again puts a new one in its place.
    m_abonnementSecteurs = conteneur()
                               .lire(secteurActiviteRepositoryProvider)
                               ->ecouterSecteurs()
                               .ecouter([secteur](const QList<AppSecteurActivite>& secteurs) {
                                   if (secteur)
                                       secteur->definirSecteurs(secteurs);
                               });
    suivreControle(m_secteur);
    colonne->addWidget(m_secteur);

    colonne->addWidget(new QLabel(QStringLiteral("Pays"), parent));
    m_listePays = new QComboBox(parent);
    m_listePays->setObjectName(QStringLiteral("listePays"));
    m_listePays->setPlaceholderText(QStringLiteral("Choisir un pays"));
    // A country no longer active can still be listed, marked "(désactivé)", so that a shop already
    // using it sees its own choice.
    for (const AppPays& p : _propositionsPays())
        m_listePays->addItem(p.actif ? p.nom : p.nom + QStringLiteral(" (désactivé)"), p.code);
    // Index -1, for no country or a code absent from the list, shows the placeholder. This must
    // come before the connection below: otherwise the initial selection would run the handler,
    // which clears paysNonReconnu and uses m_notePays before it is created.
    m_listePays->setCurrentIndex(m_etat.paysCode ? m_listePays->findData(*m_etat.paysCode) : -1);
    connect(m_listePays, &QComboBox::currentIndexChanged, this, [this] {
        const QString code = m_listePays->currentData().toString();
        // An entry without a code counts as no country. Any choice also drops the unrecognised
        // name and hides its note.
        m_etat.paysCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        m_etat.paysNonReconnu.reset();
        m_notePays->setVisible(false);
    });
    suivreControle(m_listePays);
    colonne->addWidget(m_listePays);
    // The note is built in every case, with an empty name if need be, because the handler above
    // hides it without testing the pointer.
    m_notePays =
        note(QStringLiteral("Pays enregistré : « ") + m_etat.paysNonReconnu.value_or(QString()) +
                 QStringLiteral(" » — non reconnu. Choisissez un pays dans la liste pour le corriger."),
             parent);
    m_notePays->setObjectName(QStringLiteral("notePaysNonReconnu"));
    // Shown while a stored name matched no country and none has been chosen.
    m_notePays->setVisible(m_etat.paysNonReconnu && !_paysChoisi());
    colonne->addWidget(m_notePays);
}

// Adds the stamp image with its check box and note. The box and the note are hidden by
// actualiserAffichage as long as there is no image.
void InfosFacturationScreen::_blocCachet(QVBoxLayout* colonne, QWidget* parent)
{
    const QString boutique = conteneur().lire(activeBoutiqueIdProvider).value_or(QString());
    m_cachet = new BoutiqueCachetField(conteneur(), boutique, m_etat.infos.cachetUrl, parent);
    connect(m_cachet, &ChampImageStockage::imageChangee, this, [this](const std::optional<QString>& url) {
        m_etat.infos.cachetUrl = url;
        // A new stamp is displayed on the invoice at once, and removing it turns the display off.
        // The user can still untick the box afterwards.
        m_etat.infos.afficherCachet = url.has_value();
        m_cachet->definirImageUrl(url);
        actualiserAffichage();
    });
    suivreControle(m_cachet);
    colonne->addWidget(m_cachet);
    m_caseCachet = caseLiee(&m_etat.infos.afficherCachet, QStringLiteral("caseAfficherCachet"),
                            QStringLiteral("Afficher le cachet sur la facture"), parent);
    colonne->addWidget(m_caseCachet);
    m_noteCachet =
        note(QStringLiteral("Le cachet apparaît uniquement sur la facture, à côté de la signature."), parent);
    colonne->addWidget(m_noteCachet);
}

// Builds the grid that says, for each element filled in, whether it appears on the ticket and on
// the other documents. It is made anew at each refresh rather than updated, since its rows depend
// on the form's content.
QWidget* InfosFacturationScreen::_tableauAffichageElements(QWidget* parent)
{
    struct Ligne {
        QString libelle;
        QString nom;
        // A pointer to member lets one row address the same flag in two sets, affichageTicket and
        // affichageFacture.
        bool AppAffichageElements::*drapeau;
        bool present;
    };
    // Text made of spaces alone counts as missing because of trimmed(). Adding an element here is
    // enough to give it a row with both boxes.
    const std::vector<Ligne> lignes{
        {QStringLiteral("Logo"), QStringLiteral("logo"), &AppAffichageElements::logo,
         m_etat.infos.logoUrl.has_value()},
        {QStringLiteral("SIRET / NUI"), QStringLiteral("siret"), &AppAffichageElements::siretNui,
         !m_etat.siret.trimmed().isEmpty()},
        {QStringLiteral("Registre de commerce"), QStringLiteral("registre"),
         &AppAffichageElements::registreCommerce, !m_etat.registre.trimmed().isEmpty()},
        {QStringLiteral("Slogan"), QStringLiteral("slogan"), &AppAffichageElements::slogan,
         !m_etat.slogan.trimmed().isEmpty()},
        {QStringLiteral("Conditions de vente"), QStringLiteral("conditions"),
         &AppAffichageElements::conditionsVente, !m_etat.conditions.trimmed().isEmpty()},
    };
    // With nothing filled in, a hint takes the table's place; the caller treats both as a plain
    // widget.
    if (std::none_of(lignes.begin(), lignes.end(), [](const Ligne& l) { return l.present; }))
        return note(
            QStringLiteral("Renseignez au moins un élément ci-dessus (logo, SIRET, slogan...) pour choisir "
                           "son affichage par type de document."),
            parent);
    auto* tableau = new QWidget(parent);
    tableau->setObjectName(QStringLiteral("tableauAffichage"));
    auto* grille = new QGridLayout(tableau);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->addWidget(new QLabel(QStringLiteral("Ticket"), tableau), 0, 1, Qt::AlignHCenter);
    grille->addWidget(new QLabel(QStringLiteral("Documents"), tableau), 0, 2, Qt::AlignHCenter);
    auto* trait = new QFrame(tableau);
    trait->setFrameShape(QFrame::HLine);
    grille->addWidget(trait, 1, 0, 1, 3);
    // Row 0 holds the headings and row 1 the line, so elements start at 2. The rank grows just for
    // elements present: with a logo and a slogan alone, they take rows 2 and 3 without a gap.
    int rang = 2;
    for (const Ligne& l : lignes) {
        // A missing element gets no boxes, but its flags stay as they are in the state, so they
        // come back unchanged once it is filled in again.
        if (!l.present)
            continue;
        grille->addWidget(new QLabel(l.libelle, tableau), rang, 0);
        // Binds one box to the row's flag in the given set. The names combine column and element,
        // such as affichage_ticket_logo or affichage_documents_siret.
        const auto caseDe = [&](AppAffichageElements* ensemble, const QString& colonne, int position) {
            QCheckBox* c = caseLiee(&(ensemble->*l.drapeau),
                                    QStringLiteral("affichage_") + colonne + QLatin1Char('_') + l.nom,
                                    QString(), tableau);
            // The table can be rebuilt while a save runs, so a new box takes the current state
            // itself instead of waiting for the next actualiserControles.
            c->setEnabled(!m_enregistrement);
            grille->addWidget(c, rang, position, Qt::AlignHCenter);
        };
        caseDe(&m_etat.infos.affichageTicket, QStringLiteral("ticket"), 1);
        caseDe(&m_etat.infos.affichageFacture, QStringLiteral("documents"), 2);
        ++rang;
    }
    grille->setColumnStretch(0, 1);
    return tableau;
}

// Lays out the swatches, the free colour field, the preview and the return to blue. None of them
// is coloured here: actualiserCouleur does it from the state, after creation and after later
// changes.
void InfosFacturationScreen::_blocCouleurDocuments(QVBoxLayout* colonne, QWidget* parent)
{
    ajouterSection(colonne, QStringLiteral("Couleur des documents"),
                   QStringLiteral("Appliquée à la facture, au devis, au bon de commande client, à l'avoir et "
                                  "au bon de commande fournisseur. Le ticket ne change pas."),
                   parent);
    m_nuancier = new QWidget(parent);
    auto* rangee = new QHBoxLayout(m_nuancier);
    rangee->setContentsMargins(0, 0, 0, 0);
    for (const Choix& c : paletteDocuments) {
        auto* case_ = new QWidget(m_nuancier);
        case_->setFixedWidth(72);
        auto* pile = new QVBoxLayout(case_);
        pile->setContentsMargins(0, 0, 0, 0);
        auto* pastille = new QPushButton(case_);
        // mid(1) drops the "#", so #1E3A8A gives pastille_1E3A8A.
        pastille->setObjectName(QStringLiteral("pastille_") + QString::fromLatin1(c.valeur).mid(1));
        pastille->setToolTip(QString::fromUtf8(c.libelle));
        pastille->setFixedSize(40, 40);
        // actualiserCouleur finds the swatches as children of m_nuancier and reads their colour
        // from this property, so a button added there needs it as well.
        pastille->setProperty("couleur", QString::fromLatin1(c.valeur));
        const QString valeur = QString::fromLatin1(c.valeur);
        connect(pastille, &QPushButton::clicked, this, [this, valeur] { _choisirCouleurDocuments(valeur); });
        suivreControle(pastille);
        pile->addWidget(pastille, 0, Qt::AlignHCenter);
        // The default swatch carries a caption beneath it. The others get a stretch instead, which
        // keeps all the circles aligned at the top.
        if (valeur == QLatin1String("#1E3A8A"))
            pile->addWidget(note(QStringLiteral("Par défaut"), case_), 0, Qt::AlignHCenter);
        else
            pile->addStretch(1);
        rangee->addWidget(case_);
    }
    rangee->addStretch(1);
    colonne->addWidget(m_nuancier);

    m_champCouleur = new AppTextField(QStringLiteral("Code couleur personnalisé"), parent);
    m_champCouleur->setObjectName(QStringLiteral("champCouleur"));
    m_champCouleur->definirIndication(QStringLiteral("#RRGGBB, par exemple #1E3A8A"));
    // Typing goes through its own handler rather than a direct binding, because a partly typed
    // code isn't yet a colour.
    connect(m_champCouleur->saisie(), &QLineEdit::textChanged, this,
            [this] { _surChangementCouleurSaisie(); });
    suivreControle(m_champCouleur);
    colonne->addWidget(m_champCouleur);

    colonne->addWidget(texteEcran(QStringLiteral("Aperçu"), QStringLiteral("titreApercu"),
                                  AppTextStyles::texteCourant(), parent));
    m_bandeApercu = new QWidget(parent);
    m_bandeApercu->setObjectName(QStringLiteral("bandeApercu"));
    // Has the background drawn from the style sheet, which is where actualiserCouleur puts the
    // chosen colour.
    m_bandeApercu->setAttribute(Qt::WA_StyledBackground);
    auto* bande = new QHBoxLayout(m_bandeApercu);
    m_texteBande = new QLabel(QStringLiteral("BON DE COMMANDE"), m_bandeApercu);
    m_texteBande->setObjectName(QStringLiteral("texteBandeApercu"));
    bande->addWidget(m_texteBande);
    colonne->addWidget(m_bandeApercu);
    m_nomApercu = new QLabel(QStringLiteral("Nom de la boutique"), parent);
    m_nomApercu->setObjectName(QStringLiteral("nomBoutiqueApercu"));
    colonne->addWidget(m_nomApercu);
    // Passing nullopt means no personal colour, which is different from choosing the blue swatch,
    // where the code #1E3A8A is passed.
    auto* bleu = new SecondaryButton(
        QStringLiteral("Revenir au bleu par défaut"), [this] { _choisirCouleurDocuments(std::nullopt); },
        parent);
    bleu->setObjectName(QStringLiteral("boutonBleuDefaut"));
    // Kept so that actualiserCouleur can disable the button when there is nothing to undo.
    m_boutonBleu = bleu;
    colonne->addWidget(bleu, 0, Qt::AlignLeft);
}

// Adds printer type, default document and currency. The first two lists are complete at once,
// whereas the currencies are filled in by remplirDevises at the end of page().
void InfosFacturationScreen::blocParametresImpression(QVBoxLayout* colonne, QWidget* parent)
{
    ajouterSection(colonne, QStringLiteral("Paramètres d'impression"),
                   QStringLiteral("S'appliquent à tous les appareils connectés à cette boutique."), parent);
    colonne->addWidget(new QLabel(QStringLiteral("Type d'imprimante"), parent));
    QComboBox* type =
        liste(QStringLiteral("listeTypeImprimante"), typesImprimante, m_etat.typeImprimante, parent);
    // The list is captured as a local pointer since no other method needs it; its handler is
    // released along with the list itself.
    connect(type, &QComboBox::currentIndexChanged, this,
            [this, type] { m_etat.typeImprimante = type->currentData().toString(); });
    suivreControle(type);
    colonne->addWidget(type);
    colonne->addWidget(new QLabel(QStringLiteral("Document par défaut"), parent));
    QComboBox* document =
        liste(QStringLiteral("listeDocumentParDefaut"), documentsParDefaut, m_etat.documentParDefaut, parent);
    connect(document, &QComboBox::currentIndexChanged, this,
            [this, document] { m_etat.documentParDefaut = document->currentData().toString(); });
    suivreControle(document);
    colonne->addWidget(document);
    colonne->addWidget(new QLabel(QStringLiteral("Devise"), parent));
    m_chargementDevises = note(QStringLiteral("Chargement des devises..."), parent);
    colonne->addWidget(m_chargementDevises);
    m_listeDevises = new QComboBox(parent);
    m_listeDevises->setObjectName(QStringLiteral("listeDevises"));
    // The list is still empty when this is connected. With no current entry currentData() converts
    // to an empty text, and the currency then becomes XAF rather than blank.
    connect(m_listeDevises, &QComboBox::currentIndexChanged, this, [this] {
        const QString code = m_listeDevises->currentData().toString();
        m_etat.devise = code.isEmpty() ? QStringLiteral("XAF") : code;
    });
    suivreControle(m_listeDevises);
    colonne->addWidget(m_listeDevises);
}

// Adds the VAT box and a block below it, visible when the box is ticked, with price mode and
// default rate.
void InfosFacturationScreen::blocTva(QVBoxLayout* colonne, QWidget* parent)
{
    ajouterSection(colonne, QStringLiteral("TVA"),
                   QStringLiteral("Activez la TVA si votre boutique y est soumise. Votre numéro fiscal est "
                                  "celui du champ « SIRET / NUI » ci-dessus."),
                   parent);
    // The reaction uses m_blocTvaActive, which is created just after, so nothing may toggle the
    // box in between.
    QCheckBox* active = caseLiee(&m_etat.tvaActive, QStringLiteral("caseTvaActive"),
                                 QStringLiteral("Ma boutique applique la TVA"), parent,
                                 [this](bool coche) { m_blocTvaActive->setVisible(coche); });
    colonne->addWidget(active);
    m_blocTvaActive = new QWidget(parent);
    auto* bloc = new QVBoxLayout(m_blocTvaActive);
    bloc->setContentsMargins(0, 0, 0, 0);
    bloc->addWidget(new QLabel(QStringLiteral("Mode de prix"), m_blocTvaActive));
    // Not passed to suivreControle, because its enabled state depends on the lock as well as on
    // the save; actualiserEnregistrement sets it.
    m_listeModePrix = liste(QStringLiteral("listeModePrix"), modesPrix, m_etat.modePrix, m_blocTvaActive);
    connect(m_listeModePrix, &QComboBox::currentIndexChanged, this, [this] {
        const QString mode = m_listeModePrix->currentData().toString();
        // A list without a current entry falls back to "ht", so the mode is never stored empty by
        // this handler.
        m_etat.modePrix = mode.isEmpty() ? QStringLiteral("ht") : mode;
    });
    bloc->addWidget(m_listeModePrix);
    if (m_etat.tvaChargee.modePrixVerrouille)
        bloc->addWidget(
            note(QStringLiteral("Le mode de prix est verrouillé : des ventes avec TVA ont déjà été "
                                "enregistrées."),
                 m_blocTvaActive));
    // The rate stays text as typed, with a comma in the example, and isn't converted to a number
    // here.
    bloc->addWidget(champ(&m_etat.taux, QStringLiteral("champTauxTva"),
                          QStringLiteral("Taux de TVA par défaut (%)"), QStringLiteral("Ex : 19,25"),
                          m_blocTvaActive));
    bloc->addWidget(note(QStringLiteral("Proposé aux nouveaux articles ; modifiable article par article."),
                         m_blocTvaActive));
    QLabel* avertissement = texteEcran(
        QStringLiteral("Le mode de prix ne pourra plus être changé après la première vente avec TVA."),
        QStringLiteral("avertissementModePrix"), AppTextStyles::texteCourant(), m_blocTvaActive);
    avertissement->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 8px; padding: 10px;"));
    bloc->addWidget(avertissement);
    // Hiding the block doesn't reset the price mode or the rate, so unticking and ticking the box
    // again brings the same values back.
    m_blocTvaActive->setVisible(m_etat.tvaActive);
    colonne->addWidget(m_blocTvaActive);
}

// Brings the stamp controls and the display table in line with m_etat, after an image or a text
// field has changed. A box of the table must not trigger it, as it would be destroyed during its
// own signal.
void InfosFacturationScreen::actualiserAffichage()
{
    if (m_caseCachet) {
        const bool cachet = m_etat.infos.cachetUrl.has_value();
        m_caseCachet->setVisible(cachet);
        m_noteCachet->setVisible(cachet);
        // Blocks the signals because the box is bound to afficherCachet: setChecked would
        // otherwise count as a user's change and write back into the state.
        const QSignalBlocker bloqueur(m_caseCachet);
        m_caseCachet->setChecked(cachet && m_etat.infos.afficherCachet);
    }
    // Returns before the table's place exists, for instance if a field changes while the page is
    // still being built.
    if (!m_zoneTableau)
        return;
    if (m_tableau) {
        // The old boxes leave the followed controls before the table is deleted, since
        // isAncestorOf needs the table alive. Pointers already null are removed at the same time,
        // which keeps the list from growing with each keystroke.
        std::erase_if(m_controles,
                      [&](const QPointer<QWidget>& c) { return !c || m_tableau->isAncestorOf(c); });
        delete m_tableau.data();
    }
    // The layout is nested in the column, so parentWidget() gives the widget that holds the
    // column, which becomes the table's parent.
    m_tableau = _tableauAffichageElements(m_zoneTableau->parentWidget());
    m_zoneTableau->addWidget(m_tableau);
}

// Repaints the swatches, the preview and the error of the colour field from the state. It changes
// nothing in m_etat and can be called again at will.
void InfosFacturationScreen::actualiserCouleur()
{
    if (!m_champCouleur)
        return;
    m_champCouleur->definirErreur(m_erreurCouleur);
    // No personal colour means the default blue, so that swatch is then the one ticked.
    const QString effective = m_etat.couleurPerso.value_or(QStringLiteral("#1E3A8A"));
    const quint32 argb = couleurDocumentsVersArgb(effective);
    for (QPushButton* p : m_nuancier->findChildren<QPushButton*>()) {
        const QString valeur = p->property("couleur").toString();
        // Exact comparison of text: a personal colour outside the palette ticks no swatch.
        const bool choisie = valeur == effective;
        const quint32 fond = couleurDocumentsVersArgb(valeur);
        p->setText(choisie ? QStringLiteral("✓") : QString());
        p->setProperty("choisie", choisie);
        // The tick's colour is computed from the swatch's own background so that it stands out on
        // dark and light ones. The chosen swatch also gets a thicker border.
        p->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 20px; border: %3; "
                           "font-weight: bold; }")
                .arg(valeur, css(couleurTexteSurCouleurArgb(fond)),
                     choisie ? QStringLiteral("3px solid #F2B705") : QStringLiteral("1px solid #D1D5DB")));
    }
    m_bandeApercu->setStyleSheet(QStringLiteral("QWidget#bandeApercu { background: %1; }").arg(css(argb)));
    m_texteBande->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(css(couleurTexteSurCouleurArgb(argb))));
    // The shop name is text on the page's background, not on the strip, so it uses an accent
    // derived from the colour instead of the raw value.
    m_nomApercu->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(css(couleurAccentLisibleArgb(argb))));
    // There is something to undo when a personal colour is set or when the field holds any text,
    // even a code that isn't accepted. During a save the button stays disabled.
    if (auto* bleu = qobject_cast<BoutonApp*>(m_boutonBleu.data()))
        bleu->setEnabled(!m_enregistrement && (m_etat.couleurPerso || !m_champCouleur->texte().isEmpty()));
}

// Called when a save starts or ends and once after the page is built; it reflects
// m_enregistrement, m_erreur and m_succes.
void InfosFacturationScreen::actualiserEnregistrement()
{
    // Handles the followed controls, which depend on the save alone. The price mode and the blue
    // button have a further condition and are set separately below.
    actualiserControles();
    // Once locked, the price mode stays disabled even when no save runs.
    if (m_listeModePrix)
        m_listeModePrix->setEnabled(!m_enregistrement && !m_etat.tvaChargee.modePrixVerrouille);
    definirMessage(m_texteErreur, m_erreur);
    definirMessage(m_texteSucces, m_succes);
    if (m_boutonEnregistrer)
        m_boutonEnregistrer->definirOccupe(m_enregistrement);
    // Needed here because the blue button's state also depends on m_enregistrement.
    if (m_champCouleur)
        actualiserCouleur();
}
