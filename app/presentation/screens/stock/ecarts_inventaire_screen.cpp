/*
 * Shows one inventory with its variances, the state of its validation and the actions still
 * possible on it. The constructor builds the widgets once through construire, then stores the
 * permissions and starts suivre for the active shop. suivre listens to the inventory and to its
 * queued validation and loads the employees; each answer goes into members and is followed by
 * afficher. afficher alone derives what is visible from those members, so code that changes one of
 * them has to call it afterwards. The actions started by the buttons report back the same way,
 * through m_occupe and m_erreur.
 */
#include "app/presentation/screens/stock/ecarts_inventaire_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

namespace
{

// A tinted box, its texts in the colour.
QFrame* boite(const QString& nom, QRgb couleur, QWidget* parent)
{
    QFrame* cadre = boiteTeintee(nom, couleur, 8, parent);
    // Appended to the existing sheet, since setStyleSheet replaces the whole text and would lose
    // the tint. The rule reaches the labels inside the named frame; a label with a sheet of its
    // own, such as m_valorisation, keeps its own colour.
    cadre->setStyleSheet(
        cadre->styleSheet() +
        QStringLiteral(" QFrame#%1 QLabel { color: %2; }").arg(nom, CouleursApp::nomCss(couleur)));
    return cadre;
}

QLabel* texteCouleur(const QString& nom, QRgb couleur, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(couleur)));
    return l;
}

// A missing value is written as zero: none gives "0.00", and -12.5 gives "-12.50".
QString deuxDecimales(const std::optional<Nombre>& n)
{
    return QString::number(n.value_or(Nombre(0)).versReel(), 'f', 2);
}

// True while a queued validation may still be applied. A failed operation, like no operation at
// all, gives false, which lets afficher offer the validation again.
bool enAttenteOuEnCours(const std::optional<OperationsEnAttenteTableData>& operation)
{
    return operation && (operation->statut == StatutOperationEnAttente::enAttente ||
                         operation->statut == StatutOperationEnAttente::enCours);
}
} // namespace

EcartsInventaireScreen::EcartsInventaireScreen(Conteneur& conteneur, QString inventaireId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_inventaireId(std::move(inventaireId))
{
    setObjectName(QStringLiteral("ecartsInventaireScreen"));
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Écarts d'inventaire"));
    m_chargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_corps = cadre.formulaire;
    construire(m_corps, cadre.colonne);

    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        const std::optional<bool> voir =
            permissionStock(l, QStringLiteral("voir_ecarts_inventaire"), QStringLiteral("inventaire"));
        // A permission not yet known counts as refused here, so the validation button doesn't
        // appear before the answer.
        m_permisValider =
            permissionStock(l, QStringLiteral("valider_inventaire"), QStringLiteral("inventaire"))
                .value_or(false);
        // Three states: empty shows the loading page, false the restricted page, true the content.
        // Without an active shop the value is emptied, so the screen waits and doesn't claim that
        // access is refused.
        m_permisVoir = boutique ? voir : std::nullopt;
        // Runs before afficher because suivre clears the data when the shop changes; the repaint
        // then shows loading and not the former shop's inventory.
        if (boutique && voir.value_or(false))
            suivre(*boutique);
        afficher();
    });
}

EcartsInventaireScreen::~EcartsInventaireScreen() = default;

// Creates the widgets once, in their order from top to bottom. Nearly all of them exist together
// in the column, including those that exclude each other; afficher picks which ones show.
void EcartsInventaireScreen::construire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_introuvable =
        texteCentreEcran(QStringLiteral("Inventaire introuvable."), QStringLiteral("introuvable"), contenu);
    colonne->addWidget(m_introuvable);

    m_bandeauAttente = new QLabel(contenu);
    m_bandeauAttente->setObjectName(QStringLiteral("bandeauAttente"));
    m_bandeauAttente->setWordWrap(true);
    m_bandeauAttente->setText(QStringLiteral(
        "⟳ Validation en attente de synchronisation — sera appliquée dès le retour de connexion."));
    m_bandeauAttente->setStyleSheet(QStringLiteral("background: %1; color: #111827; border-radius: 8px; "
                                                   "padding: 10px;")
                                        .arg(CouleursApp::nomCss(CouleursApp::accent)));
    colonne->addWidget(m_bandeauAttente);

    m_boiteEchec = boite(QStringLiteral("boiteEchec"), CouleursApp::erreur, contenu);
    auto* echec = new QVBoxLayout(m_boiteEchec);
    QLabel* titreEchec = texteCouleur(QStringLiteral("titreEchec"), CouleursApp::erreur, m_boiteEchec);
    titreEchec->setText(QStringLiteral("La synchronisation de cette validation a échoué"));
    appliquerStyleTexte(titreEchec, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    echec->addWidget(titreEchec);
    m_messageEchec = texteCouleur(QStringLiteral("messageEchec"), CouleursApp::erreur, m_boiteEchec);
    echec->addWidget(m_messageEchec);
    colonne->addWidget(m_boiteEchec);

    m_boiteValidee = boite(QStringLiteral("boiteValidee"), CouleursApp::succes, contenu);
    auto* validee = new QVBoxLayout(m_boiteValidee);
    QLabel* titreValide = texteCouleur(QStringLiteral("titreValide"), CouleursApp::succes, m_boiteValidee);
    titreValide->setText(QStringLiteral("Inventaire validé"));
    appliquerStyleTexte(titreValide, AppTextStyles::sousTitre());
    validee->addWidget(titreValide);
    m_lignesComptees = texteCouleur(QStringLiteral("lignesComptees"), CouleursApp::succes, m_boiteValidee);
    validee->addWidget(m_lignesComptees);
    m_nombreEcarts = texteCouleur(QStringLiteral("nombreEcarts"), CouleursApp::succes, m_boiteValidee);
    validee->addWidget(m_nombreEcarts);
    // Made without texteCouleur because its colour isn't fixed: afficherValidee picks it from the
    // sign of the total.
    m_valorisation = new QLabel(m_boiteValidee);
    m_valorisation->setObjectName(QStringLiteral("valorisationTotale"));
    validee->addWidget(m_valorisation);
    colonne->addWidget(m_boiteValidee);

    // This indicator and the row of report buttons take turns in the same place, according to
    // m_occupe.
    m_rapportOccupe = indicateurProgression(contenu, QStringLiteral("rapportOccupe"));
    colonne->addWidget(m_rapportOccupe, 0, Qt::AlignHCenter);
    m_actionsRapport = new QWidget(contenu);
    auto* actions = new QHBoxLayout(m_actionsRapport);
    actions->setContentsMargins(0, 0, 0, 0);
    auto* exporter = new SecondaryButton(
        QStringLiteral("Exporter le rapport"), [this] { lancerDetache(_genererRapport(), this); },
        m_actionsRapport);
    exporter->setObjectName(QStringLiteral("exporterRapport"));
    actions->addWidget(exporter, 1);
    auto* partager = new QToolButton(m_actionsRapport);
    partager->setObjectName(QStringLiteral("partagerRapport"));
    partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::secondaire)));
    partager->setToolTip(QStringLiteral("Partager"));
    connect(partager, &QToolButton::clicked, this, [this] { lancerDetache(_partagerRapport(), this); });
    actions->addWidget(partager);
    colonne->addWidget(m_actionsRapport);

    m_titreDetail = new QLabel(QStringLiteral("Détail des lignes"), contenu);
    m_titreDetail->setObjectName(QStringLiteral("titreDetail"));
    appliquerStyleTexte(m_titreDetail, AppTextStyles::sousTitre());
    colonne->addWidget(m_titreDetail);
    // Left empty here and filled by afficherLignes. Its own layout keeps the cards between the
    // title and the error line, however many are added later.
    m_colonneLignes = new QVBoxLayout;
    m_colonneLignes->setSpacing(8);
    colonne->addLayout(m_colonneLignes);

    m_ligneErreur = texteCouleur(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_ligneErreur);
    m_validationOccupee = indicateurProgression(contenu, QStringLiteral("validationOccupee"));
    colonne->addWidget(m_validationOccupee, 0, Qt::AlignHCenter);
    m_boutonValider = new PrimaryButton(
        QStringLiteral("Valider l'inventaire"), [this] { lancerDetache(valider(), this); }, contenu);
    m_boutonValider->setObjectName(QStringLiteral("validerInventaire"));
    colonne->addWidget(m_boutonValider);
}

// Starts following the inventory in the given shop. A repeated call for the same shop returns at
// once, so a change of permission alone neither restarts the listeners nor clears the screen.
void EcartsInventaireScreen::suivre(const QString& boutiqueId)
{
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    // Cleared before the new listeners start, so that nothing received for another shop is
    // displayed as belonging to this one.
    m_listeRecue = false;
    m_inventaire.reset();
    m_validationEnFile.reset();
    QPointer<EcartsInventaireScreen> moi(this);
    m_abonnementInventaires = suivreInventaire(conteneur(), boutiqueId, m_inventaireId,
                                               [moi](const std::optional<AppInventaire>& inventaire) {
                                                   if (!moi)
                                                       return;
                                                   // Set even when the answer holds no inventory. That
                                                   // separates "not answered yet", which shows loading,
                                                   // from "answered with nothing", which shows
                                                   // "Inventaire introuvable."
                                                   moi->m_listeRecue = true;
                                                   moi->m_inventaire = inventaire;
                                                   moi->afficher();
                                               });
    // Follows the queued validation of this same inventory. An empty value means that none is
    // queued, and the banner and the failure box then stay hidden.
    m_abonnementFile = conteneur()
                           .lire(appDatabaseProvider)
                           ->operationsEnAttenteDao()
                           .ecouterValidationInventairePourId(boutiqueId, m_inventaireId)
                           .ecouter([moi](const std::optional<OperationsEnAttenteTableData>& operation) {
                               if (!moi)
                                   return;
                               moi->m_validationEnFile = operation;
                               moi->afficher();
                           });
    lancerDetache(chargerEmployes(boutiqueId), this);
}

// Takes the first list of employees only and doesn't follow later changes. The list serves to name
// the author in the report.
QCoro::Task<> EcartsInventaireScreen::chargerEmployes(QString boutiqueId)
{
    QPointer<EcartsInventaireScreen> moi(this);
    const std::shared_ptr<EmployeRepository> depot = conteneur().lire(employeRepositoryProvider);
    QCoro::Task<QList<AppEmploye>> lecture = depot->ecouterEmployesDeBoutique(boutiqueId).premier();
    QList<AppEmploye> employes;
    try {
        employes = co_await std::move(lecture);
    } catch (...) {
        // Unread names: the report names the author as an unknown collaborator, as before.
    }
    if (!moi)
        co_return;
    m_employes = std::move(employes);
    // Set after a failed reading too, with an empty list. Otherwise afficher would keep the report
    // buttons hidden for good.
    m_employesLus = true;
    afficher();
}

// Recomputes the whole display from the members, so it can be called after any change and in any
// order. For instance, a granted permission without an inventory answer shows loading; once the
// answer arrives, the same call shows the content.
void EcartsInventaireScreen::afficher()
{
    const bool charge = m_permisVoir.has_value();
    const bool permis = m_permisVoir.value_or(false);
    const bool pret = charge && permis && m_listeRecue;
    m_chargement->setVisible(!charge || (permis && !m_listeRecue));
    m_restreint->setVisible(charge && !permis);
    m_corps->setVisible(pret);
    // The content is hidden at this point, so its widgets keep their former texts until a later
    // call.
    if (!pret)
        return;
    m_introuvable->setVisible(!m_inventaire);
    const bool trouve = m_inventaire.has_value();
    const QString statutFile = m_validationEnFile ? m_validationEnFile->statut : QString();
    m_bandeauAttente->setVisible(trouve && enAttenteOuEnCours(m_validationEnFile));
    m_boiteEchec->setVisible(trouve && statutFile == StatutOperationEnAttente::echec);
    // The default text is for an operation stored without a message. The text is also set while
    // the box is hidden, which has no visible effect.
    m_messageEchec->setText(
        m_validationEnFile ? m_validationEnFile->messageErreur.value_or(QStringLiteral("Erreur inconnue."))
                           : QString());
    const bool valide = trouve && m_inventaire->statut == QLatin1String("valide");
    m_boiteValidee->setVisible(valide);
    m_rapportOccupe->setVisible(valide && m_occupe);
    // The buttons wait for the employees because construireRapport looks the author up in
    // m_employes.
    m_actionsRapport->setVisible(valide && !m_occupe && m_employesLus);
    if (valide)
        afficherValidee(*m_inventaire);
    m_titreDetail->setVisible(trouve);
    // An inventory that isn't found is replaced by an empty one, which has no lines and so makes
    // afficherLignes remove the remaining cards.
    if (trouve)
        afficherLignes(*m_inventaire);
    else
        afficherLignes(AppInventaire());
    // One line serves the errors of validation and of the report. It needs an inventory but not a
    // given status, so a failed export shows here on a validated inventory.
    m_ligneErreur->setVisible(trouve && m_erreur.has_value());
    m_ligneErreur->setText(m_erreur.value_or(QString()));
    // An inventory that is not open (validated or cancelled) is never offered for validation.
    const bool validable = trouve && m_inventaire->statut == QLatin1String("en_cours") &&
                           !enAttenteOuEnCours(m_validationEnFile) && m_permisValider;
    // While validation is possible, exactly one of the indicator and the button shows. A failed
    // queued operation doesn't prevent it, so the failure box and the button can appear together
    // for a new attempt.
    m_validationOccupee->setVisible(validable && m_occupe);
    m_boutonValider->setVisible(validable && !m_occupe);
}

// The counts are computed from the lines, while the total is the one stored in the inventory. With
// 10 lines, 8 of them counted and 2 of those with a non-zero variance, the texts end in "8 / 10"
// and "2".
void EcartsInventaireScreen::afficherValidee(const AppInventaire& inventaire)
{
    int comptees = 0;
    int ecarts = 0;
    for (const AppLigneInventaire& l : inventaire.lignes) {
        comptees += l.quantiteComptee.has_value();
        // A variance of zero is a line that agrees with the stock: it is left out here but still
        // counts among the counted lines.
        ecarts += l.ecart.has_value() && *l.ecart != Nombre(0);
    }
    m_lignesComptees->setText(
        QStringLiteral("Lignes comptées : %1 / %2").arg(comptees).arg(inventaire.lignes.size()));
    m_nombreEcarts->setText(QStringLiteral("Nombre d'écarts : %1").arg(ecarts));
    // A missing total is treated as zero, which takes the success colour; only a negative total is
    // shown in the error colour.
    const Nombre total = inventaire.totalEcartValoriseEnc.value_or(Nombre(0));
    m_valorisation->setText(QStringLiteral("Valorisation totale des écarts : ") +
                            deuxDecimales(inventaire.totalEcartValoriseEnc));
    m_valorisation->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;")
            .arg(CouleursApp::nomCss(total < Nombre(0) ? CouleursApp::erreur : CouleursApp::succes)));
}

// Matches the number of cards to the number of lines, then rewrites each card, so existing cards
// are reused between refreshes. Going from 5 lines to 3 removes the last two cards; going back to
// 5 creates two more. A card isn't tied to an article: its position decides which line it shows.
void EcartsInventaireScreen::afficherLignes(const AppInventaire& inventaire)
{
    while (m_cartes.size() > inventaire.lignes.size()) {
        QWidget* carte = m_cartes.takeLast().carte;
        // deleteLater destroys the card only once control returns to the event loop. Until then it
        // is hidden and has no name, so it is neither seen nor found by a search for "carteLigne".
        carte->setObjectName(QString());
        carte->hide();
        carte->deleteLater();
    }
    while (m_cartes.size() < inventaire.lignes.size()) {
        CarteLigne c;
        auto* cadre = new QFrame(m_corps);
        cadre->setObjectName(QStringLiteral("carteLigne"));
        // The rule names the card because QLabel derives from QFrame: a bare QFrame rule would
        // also give the labels the background and rounded corners.
        cadre->setStyleSheet(QStringLiteral("QFrame#carteLigne { background: %1; border-radius: 10px; }")
                                 .arg(CouleursApp::nomCss(CouleursApp::surface)));
        c.carte = cadre;
        auto* colonne = new QVBoxLayout(cadre);
        c.nom = new QLabel(cadre);
        c.nom->setObjectName(QStringLiteral("nomLigne"));
        appliquerStyleTexte(c.nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
        colonne->addWidget(c.nom);
        c.quantites = new QLabel(cadre);
        c.quantites->setObjectName(QStringLiteral("quantitesLigne"));
        colonne->addWidget(c.quantites);
        c.ecart = new QLabel(cadre);
        c.ecart->setObjectName(QStringLiteral("ecartLigne"));
        colonne->addWidget(c.ecart);
        m_colonneLignes->addWidget(cadre);
        m_cartes.append(c);
    }
    // The two loops above leave as many cards as lines, which makes the shared index valid.
    for (qsizetype i = 0; i < inventaire.lignes.size(); ++i) {
        const AppLigneInventaire& ligne = inventaire.lignes[i];
        const CarteLigne& c = m_cartes[i];
        c.carte->setProperty("articleId", ligne.articleId);
        c.nom->setText(ligne.nomArticle);
        // A line not yet counted shows a dash, so that it can't be taken for a count of zero.
        c.quantites->setText(QStringLiteral("Théorique : %1 • Compté : %2")
                                 .arg(texteQuantite(ligne.quantiteTheorique.versReel()),
                                      ligne.quantiteComptee ? texteQuantite(ligne.quantiteComptee->versReel())
                                                            : QStringLiteral("—")));
        // Set on every pass because a reused card may have shown a variance before. When there is
        // none, the old text stays in the hidden label.
        c.ecart->setVisible(ligne.ecart.has_value());
        if (!ligne.ecart)
            continue;
        const double ecart = ligne.ecart->versReel();
        // The plus sign is added only to a surplus; zero gets none. The value in brackets never
        // gets one, and a missing value reads "0.00".
        c.ecart->setText(QStringLiteral("Écart : %1%2 (%3)")
                             .arg(ecart > 0 ? QStringLiteral("+") : QString(), texteQuantite(ecart),
                                  deuxDecimales(ligne.ecartValoriseEnc)));
        // A surplus is in the error colour as much as a shortage; only an exact zero is in the
        // success colour. The overall total in afficherValidee follows another rule, where a
        // positive amount isn't an error.
        c.ecart->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(CouleursApp::nomCss(ecart == 0 ? CouleursApp::succes : CouleursApp::erreur)));
    }
}

// The repaint is part of the change: it swaps the buttons for the indicators, and back, at the
// moment m_occupe changes.
void EcartsInventaireScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficher();
}

// An empty value clears the message, and the repaint then hides the error line.
void EcartsInventaireScreen::definirErreur(std::optional<QString> erreur)
{
    m_erreur = std::move(erreur);
    afficher();
}
