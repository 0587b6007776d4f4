// The page of the till settings screen: its sections, option cards, check boxes, hours and entries.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "app/presentation/screens/caisse/parametres_caisse_screen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// Builds the till settings page from top to bottom and keeps its look in step with what the user
// picks. Option cards, check boxes and linked fields receive the addresses of m_etat fields, so a
// choice lands in the state that the save reads back. Three refresh methods derive the display
// from that state: the selected cards, the visible blocks, and the messages with the save button.
// They run at the end of page(), once the widgets they touch exist; picking an option card or
// closing a day runs the visibility refresh again.
const QString rouge = QStringLiteral("#DC2626");

// Returns a white rounded card and hands its column back through colonne, which is overwritten, so
// callers pass a null pointer's address. nom is both the object name and the id in the style
// sheet: renaming the card afterwards would stop the rule from matching and lose the white
// background.
QWidget* carteBlanche(const QString& nom, QWidget* parent, QVBoxLayout** colonne)
{
    auto* carte = new QWidget(parent);
    carte->setObjectName(nom);
    carte->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the background and radius do not cascade to the
    // labels and fields inside the card.
    carte->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border-radius: 12px; }").arg(nom));
    *colonne = new QVBoxLayout(carte);
    (*colonne)->setContentsMargins(16, 12, 16, 12);
    (*colonne)->setSpacing(10);
    return carte;
}

// Flat text button that does nothing by itself: the caller connects clicked. ligneHoraires also
// hands it to suivreControle, the navigation entries do not.
QPushButton* boutonTexte(const QString& nom, const QString& libelle, QWidget* parent)
{
    auto* bouton = new QPushButton(libelle, parent);
    bouton->setObjectName(nom);
    bouton->setFlat(true);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
                              .arg(CouleursApp::nomCss(CouleursApp::primaire)));
    return bouton;
}

// Outlined button, left for the caller to connect. couleur is CSS colour text; the single arg()
// fills both %1 places, so the text and the border share it, while an icon gets its colour
// separately from the caller.
QPushButton*
boutonContour(const QString& nom, const QString& libelle, const QString& couleur, QWidget* parent)
{
    auto* bouton = new QPushButton(libelle, parent);
    bouton->setObjectName(nom);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; border: 1.5px solid %1; border-radius: 8px; padding: 10px 16px; "
            "background: white; }")
            .arg(couleur));
    return bouton;
}

} // namespace

// Builds a complete page for one set of rights, which are read only here, so changed rights need a
// new page. oublierPage() has to run first, because option() appends to m_options and leftover
// entries would still refer to the former cards.
QWidget* ParametresCaisseScreen::page(const Droits& droits)
{
    auto* page = new QWidget(this);
    const ColonneDefilante defilante = ecranAvecBarre(page, titre());
    defilante.zone->setObjectName(QStringLiteral("defilementParametres"));
    QWidget* contenu = defilante.contenu;
    QVBoxLayout* colonne = defilante.colonne;

    colonne->addWidget(titreSection(QStringLiteral("Mode de fonctionnement"), contenu));
    // The first text of each choice is the value that gets stored. "session_fond" is compared
    // again in actualiserVisibilites() and preparerEnregistrement(); changing it here alone would
    // keep the opening float block hidden and the float unsaved.
    ajouterOptions(
        colonne, &m_etat.mode, QStringLiteral("mode"),
        {{QStringLiteral("libre"), QStringLiteral("Caisse libre"),
          QStringLiteral("Aucune session requise. Adapté aux petits commerces.")},
         {QStringLiteral("session_employe"), QStringLiteral("Session par employé"),
          QStringLiteral("Chaque collaborateur ouvre et clôture une session, avec rapport de clôture.")},
         {QStringLiteral("session_fond"), QStringLiteral("Session + fond de caisse"),
          QStringLiteral(
              "Comme \"Session par collaborateur\", avec en plus la saisie du fond d'ouverture et un "
              "comptage à la clôture pour calculer l'écart de caisse.")}},
        contenu);
    // The float fields sit in a widget of their own so that one setVisible() hides them together.
    // Hiding leaves their texts in m_etat: at save time the float is read only in "session_fond"
    // mode, the threshold in every mode.
    m_blocFond = new QWidget(contenu);
    auto* colonneFond = new QVBoxLayout(m_blocFond);
    colonneFond->setContentsMargins(0, 0, 0, 0);
    colonneFond->addWidget(champLie(
        &m_etat.texteFond, QStringLiteral("champFondDefaut"), QStringLiteral("Fond d'ouverture par défaut"),
        QStringLiteral("Optionnel — pré-rempli à chaque nouvelle session"), m_blocFond));
    colonneFond->addWidget(champLie(&m_etat.texteSeuil, QStringLiteral("champSeuilEcart"),
                                    QStringLiteral("Seuil d'écart (commentaire obligatoire)"),
                                    QStringLiteral("0 = pas de commentaire obligatoire"), m_blocFond));
    colonneFond->addWidget(
        note(QStringLiteral("Si l'écart de caisse (en plus ou en moins) dépasse ce montant à la "
                            "clôture, le collaborateur doit ajouter un commentaire."),
             m_blocFond));
    colonne->addWidget(m_blocFond);

    ajouterSection(colonne, QStringLiteral("Stratégie de sortie de stock"),
                   QStringLiteral("Détermine quel lot est suggéré en priorité lors d'une vente, quand un "
                                  "article a plusieurs lots ou emplacements en stock."),
                   contenu);
    // The codes "fefo", "fifo", "lifo" and "manuel" go unchanged to the repository on save.
    // Captions can be reworded freely, but a stored code that matches no card here would leave all
    // four cards unselected.
    ajouterOptions(colonne, &m_etat.strategie, QStringLiteral("strategie"),
                   {{QStringLiteral("fefo"), QStringLiteral("FEFO (First Expired, First Out)"),
                     QStringLiteral("Le lot avec la date de péremption la plus proche sort en "
                                    "premier. Recommandé pour les produits périssables.")},
                    {QStringLiteral("fifo"), QStringLiteral("FIFO (First In, First Out)"),
                     QStringLiteral("Le lot reçu le plus anciennement sort en premier.")},
                    {QStringLiteral("lifo"), QStringLiteral("LIFO (Last In, First Out)"),
                     QStringLiteral("Le lot reçu le plus récemment sort en premier.")},
                    {QStringLiteral("manuel"), QStringLiteral("Manuel"),
                     QStringLiteral("Aucune suggestion automatique — le lot est choisi à chaque "
                                    "vente.")}},
                   contenu);

    ajouterSection(colonne, QStringLiteral("Annulation d'une vente"),
                   QStringLiteral("Détermine le comportement de remboursement à l'annulation d'une vente — "
                                  "s'applique à tout client (réel ou Client Divers)."),
                   contenu);
    // This choice is loaded from and saved to modeAnnulationClientDivers, although the note above
    // tells the user that it applies to any client.
    ajouterOptions(
        colonne, &m_etat.modeAnnulation, QStringLiteral("annulation"),
        {{QStringLiteral("remboursement_direct"), QStringLiteral("Remboursement direct"),
          QStringLiteral("Aucun avoir créé, le remboursement est simplement noté sur la vente.")},
         {QStringLiteral("exiger_client"), QStringLiteral("Avoir automatique"),
          QStringLiteral(
              "Génère systématiquement un avoir. Pour une vente sans client identifié, un client doit "
              "d'abord être sélectionné ou créé.")},
         {QStringLiteral("choix_caissier"), QStringLiteral("Laisser choisir le caissier"),
          QStringLiteral("Au moment de l'annulation, demande explicitement de choisir entre les deux options "
                         "ci-dessus.")}},
        contenu);

    // Each entry binds a box to a flag of m_etat. The flag bloquerDepassement has no box here: it
    // is loaded and written back as it was, so it must stay in the save even though nobody can
    // edit it on this page.
    sectionCases(
        colonne, QStringLiteral("Comportements de vente"),
        QStringLiteral("Ces réglages s'appliquent à tous, y compris au propriétaire, en plus des "
                       "permissions individuelles déjà en place."),
        QStringLiteral("carteComportementsVente"),
        {{&m_etat.modificationPrix, QStringLiteral("autoriser_modification_prix_vente"),
          QStringLiteral("Autoriser la modification du prix à la vente"),
          QStringLiteral("Nécessite aussi la permission individuelle du collaborateur.")},
         {&m_etat.remises, QStringLiteral("afficher_remises"), QStringLiteral("Afficher les remises"),
          QStringLiteral("Si désactivé, masque totalement les champs de remise, même pour le propriétaire.")},
         {&m_etat.caseNonLivre, QStringLiteral("afficher_case_non_livre"),
          QStringLiteral("Afficher la case \"Non livré\""),
          QStringLiteral("Si désactivé, toute vente est automatiquement livrée.")},
         {&m_etat.surplusVersAvoir, QStringLiteral("autoriser_surplus_vers_avoir"),
          QStringLiteral("Autoriser le surplus espèces vers l'avoir"),
          QStringLiteral(
              "Permet au caissier de créditer l'excédent d'un paiement espèces sur le solde d'avoir du "
              "client, au lieu d'un rendu de monnaie. Jamais pour le Client Divers.")},
         {&m_etat.choixClient, QStringLiteral("afficher_choix_client"),
          QStringLiteral("Afficher le choix du client à la vente"),
          QStringLiteral(
              "Si désactivé, les ventes sont enregistrées au nom de « Client divers ». Le choix du client "
              "réapparaît tout seul quand la vente laisse un solde à payer (crédit) ou utilise un avoir.")},
         {&m_etat.optionImpression, QStringLiteral("afficher_option_impression"),
          QStringLiteral("Afficher l'option Imprimer à la vente"),
          QStringLiteral(
              "Si désactivé, la case Imprimer n'est plus affichée : l'impression se fait comme la case dans "
              "son état d'origine (automatique sur Android, Windows, iPhone et Mac ; pas d'impression "
              "automatique sur le web).")}},
        contenu);

    // Without this right the booking sections are not built, yet the save still writes the booking
    // values held in m_etat, which are then the loaded ones.
    if (droits.boutique)
        sectionsReservation(colonne, contenu);
    entreesAutresEcrans(colonne, contenu, droits);

    // Both message labels start empty; actualiserEnregistrement() fills them and shows each one
    // only while its message exists.
    m_texteErreur =
        texteEcran(QString(), QStringLiteral("messageErreur"),
                   AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), contenu);
    colonne->addWidget(m_texteErreur);
    m_texteSucces = texteEcran(QString(), QStringLiteral("messageSucces"),
                               AppTextStyles::texteCourant().avecCouleur(QColor(0xFF16A34A)), contenu);
    colonne->addWidget(m_texteSucces);
    // The button is created with an empty action. actualiserEnregistrement() gives it the real
    // one, so the call at the end of this method is needed for a click to save.
    auto* enregistrer = new PrimaryButton(QStringLiteral("Enregistrer"), {}, contenu);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    m_boutonEnregistrer = enregistrer;
    colonne->addWidget(enregistrer);
    // Shares the place of the save button: actualiserEnregistrement() shows one or the other
    // depending on m_enregistrement.
    m_indicateurEnregistrement = indicateurProgression(contenu, QStringLiteral("indicateurEnregistrement"));
    colonne->addWidget(m_indicateurEnregistrement, 0, Qt::AlignHCenter);
    // Takes up the spare height, so that the sections stay packed at the top on a tall window.
    colonne->addStretch(1);

    // Enter in any field of the page saves.
    for (const AppTextField* champ : page->findChildren<AppTextField*>())
        connect(champ->saisie(), &QLineEdit::returnPressed, this,
                [this] { lancerDetache(_enregistrer(), this); });
    // These calls come last because they walk the option list and the blocks filled in above.
    // Before them no card is marked as chosen and the float, default hours and day blocks have not
    // been sorted into shown and hidden.
    actualiserOptions();
    actualiserVisibilites();
    actualiserEnregistrement();
    return page;
}

// Adds client identification, online booking rules and opening hours. Both forms of the hours, one
// line for the whole week and seven day cards, are built at once and merely shown or hidden, so
// switching between them loses nothing already typed.
void ParametresCaisseScreen::sectionsReservation(QVBoxLayout* colonne, QWidget* contenu)
{
    sectionCases(colonne, QStringLiteral("Identification client en caisse"),
                 QStringLiteral("Modes cumulables — active ceux que tes collaborateurs utiliseront pour "
                                "retrouver un client en caisse."),
                 QStringLiteral("carteIdentification"),
                 {{&m_etat.telephone, QStringLiteral("telephone_active"),
                   QStringLiteral("Numéro de téléphone"), QStringLiteral("Saisie manuelle, le plus rapide.")},
                  {&m_etat.qr, QStringLiteral("qr_actif"), QStringLiteral("QR code"),
                   QStringLiteral("QR unique par client, scanné par le collaborateur.")},
                  {&m_etat.carte, QStringLiteral("carte_active"), QStringLiteral("Carte physique"),
                   QStringLiteral("Numéro saisi manuellement ou scanné en code-barres.")}},
                 contenu);

    sectionCases(
        colonne, QStringLiteral("Rendez-vous en ligne"),
        QStringLiteral("Détermine ce qu'un client peut faire lui-même quand il réserve un RDV "
                       "depuis son espace personnel."),
        QStringLiteral("carteRdvEnLigne"),
        {{&m_etat.choixEmployeClient, QStringLiteral("choix_employe_client"),
          QStringLiteral("Le client choisit le collaborateur"),
          QStringLiteral(
              "Si désactivé, le collaborateur n'est pas assigné à la réservation — à faire manuellement "
              "depuis l'agenda.")},
         {&m_etat.visibiliteCreneaux, QStringLiteral("visibilite_creneaux"),
          QStringLiteral("Le client voit les créneaux occupés"),
          QStringLiteral(
              "Si désactivé, le client choisit librement une date/heure sans indication de disponibilité.")},
         {&m_etat.validationCreneau, QStringLiteral("validation_creneau_obligatoire"),
          QStringLiteral("Bloquer les créneaux déjà occupés"),
          QStringLiteral(
              "Si désactivé, un client peut réserver un créneau déjà pris (surbooking, pour compenser les "
              "no-shows).")}},
        contenu);
    // The delay stays a text while it is edited and is read as a number at save time, where an
    // empty or unreadable entry becomes 24 hours.
    colonne->addWidget(champLie(&m_etat.texteDelai, QStringLiteral("champDelaiAnnulation"),
                                QStringLiteral("Délai minimum d'annulation par le client (heures)"),
                                QStringLiteral("Ex : 24"), contenu));
    ajouterSection(colonne, QStringLiteral("Horaires d'ouverture (réservation en ligne)"),
                   QStringLiteral("Détermine les créneaux proposés au client lors d'une réservation en "
                                  "ligne."),
                   contenu);
    // The callback takes no value from the box: actualiserVisibilites() reads m_etat.memeHoraire,
    // which therefore has to be up to date when the callback runs.
    colonne->addWidget(caseLiee(&m_etat.memeHoraire, QStringLiteral("caseMemesHoraires"),
                                QStringLiteral("Mêmes horaires tous les jours"), contenu,
                                [this](bool) { actualiserVisibilites(); }));

    m_blocHoraireDefaut =
        ligneHoraires(&m_etat.ouvertureDefaut, &m_etat.fermetureDefaut,
                      {QStringLiteral("champOuvertureDefaut"), QStringLiteral("champFermetureDefaut"),
                       QStringLiteral("bouton24hDefaut")},
                      contenu);
    colonne->addWidget(m_blocHoraireDefaut);

    // Groups the seven day cards so that they disappear together when the same hours apply to
    // every day.
    m_blocJours = new QWidget(contenu);
    auto* colonneJours = new QVBoxLayout(m_blocJours);
    colonneJours->setContentsMargins(0, 0, 0, 0);
    colonneJours->setSpacing(8);
    // The index, 0 for Lundi to 6 for Dimanche, is the common key of m_etat.jours, m_champsJours
    // and nomsJoursSemaine(); load and save use it in the same way.
    for (int i = 0; i < 7; ++i)
        colonneJours->addWidget(carteJour(i, m_blocJours));
    colonne->addWidget(m_blocJours);
}

// Builds one line with an opening field, a closing field and a shortcut for round-the-clock
// opening. ouverture and fermeture must outlive the line, since the fields are bound to them; both
// callers pass strings inside m_etat.
QWidget* ParametresCaisseScreen::ligneHoraires(QString* ouverture,
                                               QString* fermeture,
                                               const NomsHoraires& noms,
                                               QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    auto* ligne = new QHBoxLayout(bloc);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    AppTextField* champOuverture =
        champLie(ouverture, noms.ouverture, QStringLiteral("Ouverture"), QStringLiteral("HH:mm"), bloc);
    AppTextField* champFermeture =
        champLie(fermeture, noms.fermeture, QStringLiteral("Fermeture"), QStringLiteral("HH:mm"), bloc);
    ligne->addWidget(champOuverture, 1);
    ligne->addWidget(champFermeture, 1);
    QPushButton* continu = boutonTexte(noms.continu, QStringLiteral("Ouvert 24h/24"), bloc);
    // Round-the-clock opening is not a flag but the plain range 00:00 to 23:59. It is set through
    // the fields, so the user sees the new hours and can still edit them. The captured fields
    // belong to the same line as the button.
    connect(continu, &QPushButton::clicked, this, [champOuverture, champFermeture] {
        champOuverture->definirTexte(QStringLiteral("00:00"));
        champFermeture->definirTexte(QStringLiteral("23:59"));
    });
    suivreControle(continu);
    ligne->addWidget(continu, 0, Qt::AlignBottom);
    return bloc;
}

// Builds the card of one day, with its title, its closed box and its hours. jour must be between 0
// and 6, as it indexes the titles, the day names and two arrays without a check.
QWidget* ParametresCaisseScreen::carteJour(int jour, QWidget* parent)
{
    // Captions only; the stored key comes from nomsJoursSemaine() at the same index, so both lists
    // must keep the same order or a day would be saved under another one's name.
    static const QStringList titres{QStringLiteral("Lundi"),    QStringLiteral("Mardi"),
                                    QStringLiteral("Mercredi"), QStringLiteral("Jeudi"),
                                    QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                    QStringLiteral("Dimanche")};
    const QString nom = nomsJoursSemaine().at(jour);
    // Has to be a reference: the controls below keep addresses inside this entry, and a local copy
    // would be gone once the card is returned.
    Jour& etat = m_etat.jours[size_t(jour)];
    QVBoxLayout* colonne = nullptr;
    QWidget* carte = carteBlanche(QStringLiteral("jour_") + nom, parent, &colonne);
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(titres.at(jour), QStringLiteral("titreJour"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte),
                      1);
    QCheckBox* ferme = caseLiee(&etat.ferme, QStringLiteral("ferme_") + nom, QStringLiteral("Fermé"), carte);
    // Colours the box red while the day is closed and goes back to the inherited style, through an
    // empty sheet, when it opens again.
    const auto colorer = [ferme](bool coche) {
        ferme->setStyleSheet(coche ? QStringLiteral("QCheckBox { color: %1; }").arg(rouge) : QString());
    };
    // The toggled signal reports changes only, so a day loaded as closed needs this first call to
    // appear in red.
    colorer(etat.ferme);
    // The colour follows the signal's value, but the visibility is computed from m_etat, which
    // must already hold the new closed flag at this point.
    connect(ferme, &QCheckBox::toggled, this, [this, colorer](bool coche) {
        colorer(coche);
        actualiserVisibilites();
    });
    entete->addWidget(ferme);
    colonne->addLayout(entete);

    QWidget* champs = ligneHoraires(&etat.ouverture, &etat.fermeture,
                                    {QStringLiteral("ouverture_") + nom, QStringLiteral("fermeture_") + nom,
                                     QStringLiteral("bouton24h_") + nom},
                                    carte);
    colonne->addWidget(champs);
    // Kept so that actualiserVisibilites() can hide the hours of a closed day. Their texts stay in
    // m_etat and are saved along with the closed flag, so reopening the day brings them back.
    m_champsJours[size_t(jour)] = champs;
    return carte;
}

// Adds the links to other screens. An entry appears only if its route is registered, and some also
// depend on the user's rights. The rights are handled in two ways: the plan and wallet headings
// stay without their button for anyone but the owner, while the activity log and the reset
// disappear entirely.
void ParametresCaisseScreen::entreesAutresEcrans(QVBoxLayout* colonne, QWidget* contenu, const Droits& droits)
{
    // The returned action copies route because the click comes long after this method has ended.
    // The entree helper below can capture by reference, since it is only called while the method
    // runs.
    const auto ouvrir = [this](const QString& route) {
        return [this, route] { conteneur().lire(appRouterProvider)->push(route); };
    };
    // A heading with its text button, or with nothing when the button is not for this user.
    const auto entree = [&](const QString& titre, const QString& libelle, const QString& route, bool bouton,
                            const QString& texteNote) {
        // An unregistered route drops the whole entry, heading and note included, so no button can
        // push a route the router does not know.
        if (!routeEnregistree(route))
            return;
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(titreSection(titre, contenu), 1);
        if (bouton) {
            // The object name is the route with a prefix, for instance "entree/mon-forfait"; the
            // outlined buttons further down spell out names of the same form.
            QPushButton* b = boutonTexte(QStringLiteral("entree") + route, libelle, contenu);
            connect(b, &QPushButton::clicked, this, ouvrir(route));
            ligne->addWidget(b);
        }
        colonne->addLayout(ligne);
        if (!texteNote.isEmpty())
            colonne->addWidget(note(texteNote, contenu));
    };
    entree(QStringLiteral("Mon forfait"), QStringLiteral("Voir en détail"), QStringLiteral("/mon-forfait"),
           droits.proprietaire, {});
    entree(QStringLiteral("Mon Ovami boutique"), QStringLiteral("Voir en détail"),
           QStringLiteral("/mon-wallet-boutique"), droits.proprietaire, {});
    // Tested outside the helper so that the heading goes too; passing the right as the button flag
    // would leave a heading and its note with nothing to open.
    if (droits.journal)
        entree(QStringLiteral("Journal d'activité"), QStringLiteral("Consulter"),
               QStringLiteral("/journal-activite"), true,
               QStringLiteral("Historique des actions sensibles effectuées sur cette boutique."));
    entree(QStringLiteral("Centre d'export"), QStringLiteral("Ouvrir"), QStringLiteral("/centre-export"),
           true, QStringLiteral("Exportez vos données (ventes, trésorerie, RDV...) au format Excel."));
    if (routeEnregistree(QStringLiteral("/mentions-legales"))) {
        colonne->addWidget(titreSection(QStringLiteral("Informations légales"), contenu));
        QPushButton* mentions =
            boutonContour(QStringLiteral("entree/mentions-legales"), QStringLiteral("Mentions légales"),
                          CouleursApp::nomCss(CouleursApp::primaire), contenu);
        mentions->setIcon(iconeApp(QStringLiteral("marteau"), QColor(CouleursApp::primaire)));
        connect(mentions, &QPushButton::clicked, this, ouvrir(QStringLiteral("/mentions-legales")));
        colonne->addWidget(mentions, 0, Qt::AlignLeft);
    }
    // Both conditions guard the red heading as well as the button, so the danger zone never
    // appears empty.
    if (droits.proprietaire && routeEnregistree(QStringLiteral("/reinitialiser-boutique"))) {
        QLabel* danger =
            texteEcran(QStringLiteral("Zone de danger"), QStringLiteral("titreZoneDanger"),
                       AppTextStyles::sousTitre().avecCouleur(QColor(CouleursApp::erreur)), contenu);
        colonne->addWidget(danger);
        QPushButton* reinitialiser =
            boutonContour(QStringLiteral("entree/reinitialiser-boutique"),
                          QStringLiteral("Réinitialiser ma boutique"), rouge, contenu);
        reinitialiser->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
        connect(reinitialiser, &QPushButton::clicked, this,
                ouvrir(QStringLiteral("/reinitialiser-boutique")));
        colonne->addWidget(reinitialiser, 0, Qt::AlignLeft);
    }
    if (routeEnregistree(QStringLiteral("/parrainage"))) {
        ajouterSection(colonne, QStringLiteral("Parrainage réseau"),
                       QStringLiteral("Associe cette boutique à un dealer du réseau Talvo via un code de "
                                      "parrainage."),
                       contenu);
        QPushButton* parrainage =
            boutonContour(QStringLiteral("entree/parrainage"), QStringLiteral("Gérer le parrainage"),
                          CouleursApp::nomCss(CouleursApp::primaire), contenu);
        parrainage->setIcon(iconeApp(QStringLiteral("carte_cadeau"), QColor(CouleursApp::primaire)));
        connect(parrainage, &QPushButton::clicked, this, ouvrir(QStringLiteral("/parrainage")));
        colonne->addWidget(parrainage, 0, Qt::AlignLeft);
    }
}

// Adds a titled section whose boxes share one white card, each followed by its explanation. cases
// lives only for the duration of the call; what may be kept from an entry is its cible address,
// which points into m_etat.
void ParametresCaisseScreen::sectionCases(QVBoxLayout* colonne,
                                          const QString& titre,
                                          const QString& texteNote,
                                          const QString& nomCarte,
                                          std::initializer_list<ChoixCase> cases,
                                          QWidget* parent)
{
    ajouterSection(colonne, titre, texteNote, parent);
    QVBoxLayout* colonneCarte = nullptr;
    QWidget* carte = carteBlanche(nomCarte, parent, &colonneCarte);
    for (const ChoixCase& c : cases) {
        auto* bloc = new QWidget(carte);
        auto* pile = new QVBoxLayout(bloc);
        pile->setContentsMargins(0, 0, 0, 0);
        pile->setSpacing(2);
        pile->addWidget(caseLiee(c.cible, QStringLiteral("case_") + c.nom, c.titre, bloc));
        QLabel* explication =
            texteEcran(c.description, QStringLiteral("descriptionCase"), AppTextStyles::texteLeger(), bloc);
        // Indents the explanation so that it reads as belonging to the box above it.
        explication->setContentsMargins(26, 0, 0, 0);
        pile->addWidget(explication);
        colonneCarte->addWidget(bloc);
    }
    colonne->addWidget(carte);
}

// Adds one card per choice, all bound to the same cible. That shared address is what makes them a
// group: actualiserOptions() selects the card whose value equals the text found there.
void ParametresCaisseScreen::ajouterOptions(QVBoxLayout* colonne,
                                            QString* cible,
                                            const QString& genre,
                                            std::initializer_list<ChoixOption> choix,
                                            QWidget* parent)
{
    for (const ChoixOption& c : choix) {
        QWidget* carte = option(cible, c.valeur, c.titre, c.description, parent);
        // Combines group and value, for example "option_strategie_fefo". Renaming the card is
        // harmless to its look, because actualiserOptions() styles it by class name and not by id.
        carte->setObjectName(QStringLiteral("option_") + genre + QLatin1Char('_') + c.valeur);
        colonne->addWidget(carte);
    }
}

// Builds one selectable card and records it in m_options. A click on the card and a click on its
// radio button both run choisir, which stores the value and refreshes the whole page's selection
// and visibility.
QWidget* ParametresCaisseScreen::option(
    QString* cible, const QString& valeur, const QString& titre, const QString& description, QWidget* parent)
{
    const auto choisir = [this, cible, valeur] {
        // A choice made during a save is ignored: the values being written were copied beforehand,
        // so the page would otherwise show something that was not saved.
        if (m_enregistrement)
            return;
        *cible = valeur;
        actualiserOptions();
        actualiserVisibilites();
    };
    auto* carte = new CarteCliquable(choisir, parent);
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(12);
    auto* radio = new QRadioButton(carte);
    radio->setObjectName(QStringLiteral("radio"));
    // Each radio button sits alone in its card, so Qt's grouping by parent cannot link it to the
    // others. Exclusivity comes from actualiserOptions() instead.
    radio->setAutoExclusive(false);
    // Clicking a radio button that is already on switches it off, as it is not exclusive; setting
    // it again after choisir keeps the chosen option marked.
    connect(radio, &QRadioButton::clicked, this, [radio, choisir] {
        choisir();
        radio->setChecked(true);
    });
    ligne->addWidget(radio, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texteEcran(titre, QStringLiteral("titreOption"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
    textes->addWidget(
        texteEcran(description, QStringLiteral("descriptionOption"), AppTextStyles::texteLeger(), carte));
    ligne->addLayout(textes, 1);
    // The entry keeps the address to compare and the two widgets to update. They are used later
    // without a null test, hence the clearing of the list in oublierPage().
    m_options.push_back(Option{cible, valeur, carte, radio});
    suivreControle(carte);
    return carte;
}

// Recomputes all cards of all groups from the state. When strategie goes from "fefo" to "fifo",
// the first card is cleared and the second marked, while the cards bound to mode compare with
// their own text and do not change.
void ParametresCaisseScreen::actualiserOptions()
{
    for (const Option& o : m_options) {
        const bool choisie = *o.cible == o.valeur;
        o.radio->setChecked(choisie);
        o.carte->setStyleSheet(
            QStringLiteral(
                "CarteCliquable { background: %1; border-radius: 12px; border: 1px solid #E5E7EB; }")
                .arg(choisie ? QStringLiteral("rgba(30, 58, 138, 20)") : QStringLiteral("white")));
    }
}

// Shows or hides the dependent blocks according to m_etat and changes no value. The null tests are
// needed because a page built without the booking sections has neither hours block nor day fields.
void ParametresCaisseScreen::actualiserVisibilites()
{
    if (m_blocFond)
        m_blocFond->setVisible(m_etat.mode == QStringLiteral("session_fond"));
    if (m_blocHoraireDefaut)
        m_blocHoraireDefaut->setVisible(m_etat.memeHoraire);
    if (m_blocJours)
        m_blocJours->setVisible(!m_etat.memeHoraire);
    // Set even while the block of days is hidden: Qt remembers it for each child, so the right
    // hours appear when the block is shown again.
    for (size_t i = 0; i < m_champsJours.size(); ++i)
        if (m_champsJours[i])
            m_champsJours[i]->setVisible(!m_etat.jours[i].ferme);
}

// Brings the messages, the save button and the progress indicator in line with m_erreur, m_succes
// and m_enregistrement. Each widget is tested first, so the method can be called while no page is
// displayed.
void ParametresCaisseScreen::actualiserEnregistrement()
{
    actualiserControles();
    if (m_texteErreur) {
        // A missing message also empties the label, so an old text does not remain in the hidden
        // widget.
        m_texteErreur->setText(m_erreur.value_or(QString()));
        m_texteErreur->setVisible(m_erreur.has_value());
    }
    if (m_texteSucces) {
        m_texteSucces->setText(m_succes.value_or(QString()));
        m_texteSucces->setVisible(m_succes.has_value());
    }
    // The cast gives null for an absent button as well as for one of another type, and both cases
    // are skipped.
    if (auto* bouton = qobject_cast<BoutonApp*>(m_boutonEnregistrer.data())) {
        bouton->setVisible(!m_enregistrement);
        // Replaces the empty action given at creation; setting it again on later calls has the
        // same effect.
        bouton->definirAction([this] { lancerDetache(_enregistrer(), this); });
    }
    if (m_indicateurEnregistrement)
        m_indicateurEnregistrement->setVisible(m_enregistrement);
}
