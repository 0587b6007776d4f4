/*
 * Shows the network fee settings either as one global form or as an editor for a chosen country.
 * The constructor builds the widgets once, subscribes to the active countries and starts charger;
 * from then on the methods change members and call actualiser, which derives visibility, labels
 * and enabled state from them. Each input is registered in m_champs under its argument key, and
 * that key links the field to the texts read by charger and to those gathered by enregistrer. Type
 * choices follow a separate path, from the lists into m_types. Widgets must exist before the first
 * actualiser, since it uses them without null checks.
 */
#include "app/presentation/screens/reseau/config_reseau_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/reseau/formulaire_config_reseau.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/screens/reseau/config_reseau_pays_editeur.h"
#include "app/presentation/screens/reseau/operations_config_reseau.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

namespace
{

// Stored as item data in the type lists and compared with m_types in actualiser, so both sides
// must use this same text.
const QString montantFixe = QStringLiteral("montant_fixe");

// The value hints of a rule, percentage then fixed amount.
std::pair<QString, QString> indications(const QString& cle)
{
    if (cle == QLatin1String("fraisTransfertWallet"))
        return {QStringLiteral("Ex : 5"), QStringLiteral("Ex : 500")};
    if (cle == QLatin1String("fraisRetraitWallet"))
        return {QStringLiteral("Ex : 2"), QStringLiteral("Ex : 200")};
    // Fallback used by the conversion bonus rule. A new rule added without its own branch gets
    // these hints too.
    return {QStringLiteral("Ex : 10"), QStringLiteral("Ex : 500")};
}

} // namespace

// m_chargement starts true, so a refresh that comes before the read has finished shows the
// progress indicator and hides both the selector and the form.
ConfigReseauScreen::ConfigReseauScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("configReseauScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante page = ecranAvecBarre(this, QStringLiteral("Paramètres réseau"));
    QWidget* contenu = page.contenu;
    m_indicateurChargement = indicateurProgression(contenu, QStringLiteral("indicateurChargement"));
    page.colonne->addWidget(m_indicateurChargement, 0, Qt::AlignHCenter);
    m_etat = texteErreurCentreEcran(QString(), QStringLiteral("etatConfig"), contenu);
    page.colonne->addWidget(m_etat);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), contenu);
    m_reessayer->setObjectName(QStringLiteral("reessayerConfig"));
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerDetache(charger(), this); });
    page.colonne->addWidget(m_reessayer, 0, Qt::AlignHCenter);

    // The choices are left empty because actualiser fills them from the active countries. The call
    // returns the whole labelled field for the layout and hands the combo box back through
    // m_listePays.
    m_selecteur = champChoix(QStringLiteral("Barème à configurer"), QStringLiteral("selecteurPays"), {},
                             &m_listePays, contenu);
    // activated fires on a user's choice only, not on setCurrentIndex. That lets actualiser
    // reselect an entry without coming back through choisirPays.
    connect(m_listePays, &QComboBox::activated, this, &ConfigReseauScreen::choisirPays);
    page.colonne->addWidget(m_selecteur);
    m_zoneEditeur = new QWidget(contenu);
    // actualiser adds the country editor through this widget's layout(), so the layout has to be
    // installed here.
    auto* zone = new QVBoxLayout(m_zoneEditeur);
    zone->setContentsMargins(0, 0, 0, 0);
    page.colonne->addWidget(m_zoneEditeur);
    m_formulaire = new QWidget(contenu);
    page.colonne->addWidget(m_formulaire);
    construireFormulaire(m_formulaire);
    page.colonne->addStretch(1);

    // Subscribed after the widgets are built, because the callback runs actualiser, which touches
    // them all. A changed country list also rebuilds the selector and may close the open editor.
    observer(paysActifsProvider, [this](const QList<AppPays>& pays) {
        m_paysActifs = pays;
        actualiser();
    });
    lancerDetache(charger(), this);
}

// The parent must already have a layout. Keys must be unique: a repeated key would replace the map
// entry, leaving the first field on screen but no longer loaded, saved or disabled.
AppTextField* ConfigReseauScreen::ajouterChamp(const QString& cle,
                                               const QString& libelle,
                                               const QString& indication,
                                               QWidget* parent)
{
    AppTextField* champ = champTexte(cle, libelle, indication, {}, parent);
    parent->layout()->addWidget(champ);
    m_champs[cle] = champ;
    return champ;
}

// Builds a rule from two inputs under one key: the type goes to m_listesTypes and the value to
// m_champs. actualiser looks up the field with at() for each type list, so registering a list
// without its field would throw.
void ConfigReseauScreen::ajouterRegle(const QString& cle,
                                      const QString& titre,
                                      const QString& note,
                                      QWidget* parent)
{
    parent->layout()->addWidget(
        texteEcran(titre, QStringLiteral("section_") + cle, AppTextStyles::sousTitre(), parent));
    parent->layout()->addWidget(
        texteEcran(note, QStringLiteral("note_") + cle, AppTextStyles::texteLeger(), parent));
    QComboBox* liste = nullptr;
    parent->layout()->addWidget(champChoix(QStringLiteral("Type"), QStringLiteral("type_") + cle,
                                           {{QStringLiteral("Pourcentage"), QStringLiteral("pourcentage")},
                                            {QStringLiteral("Montant fixe"), montantFixe}},
                                           &liste, parent));
    // The lambda copies the liste pointer, so the connection must come after champChoix has set
    // it.
    connect(liste, &QComboBox::activated, this, [this, cle, liste](int) {
        const QVariant choisi = liste->currentData();
        // currentData is invalid when no entry is current; the rule then counts as a percentage,
        // the same default actualiser applies to a key absent from m_types.
        m_types[cle] = choisi.isValid() ? choisi.toString() : QStringLiteral("pourcentage");
        actualiser();
    });
    m_listesTypes[cle] = liste;
    // Created in its percentage form; actualiser swaps the label and hint once the type is a fixed
    // amount.
    ajouterChamp(cle, QStringLiteral("Valeur (%)"), indications(cle).first, parent);
}

// The layout is installed first because ajouterChamp and ajouterRegle reach it through
// parent->layout(). The order of the calls below is the order on screen, so a field belongs to the
// section title added before it.
void ConfigReseauScreen::construireFormulaire(QWidget* parent)
{
    auto* colonne = new QVBoxLayout(parent);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    const auto section = [&](const QString& titre, const QString& nom) {
        colonne->addWidget(texteEcran(titre, nom, AppTextStyles::sousTitre(), parent));
    };
    ajouterChamp(QStringLiteral("seuilRetraitMinimum"), QStringLiteral("Seuil minimum de retrait"),
                 QStringLiteral("Ex : 5000"), parent);
    ajouterChamp(QStringLiteral("seuilValidationAutomatique"),
                 QStringLiteral("Seuil de validation automatique"),
                 QStringLiteral("En dessous : auto-validé. Au-dessus : validation manuelle."), parent);
    ajouterChamp(QStringLiteral("joursActivationBoutique"), QStringLiteral("Jours avant activation boutique"),
                 QStringLiteral("Ex : 30"), parent);
    section(QStringLiteral("Commission de création (B8.2)"), QStringLiteral("section_commissionCreation"));
    ajouterChamp(QStringLiteral("montantDealer"), QStringLiteral("Montant dealer"),
                 QStringLiteral("Ex : 5000"), parent);
    ajouterChamp(QStringLiteral("montantSuperdealer"), QStringLiteral("Montant super-dealer (remontée)"),
                 QStringLiteral("0 = pas de remontée"), parent);
    ajouterChamp(QStringLiteral("montantDistributeur"), QStringLiteral("Montant distributeur (remontée)"),
                 QStringLiteral("0 = pas de remontée"), parent);
    ajouterChamp(QStringLiteral("joursActiviteMinRequis"), QStringLiteral("Jours actifs minimum requis"),
                 QStringLiteral("Ex : 5"), parent);
    ajouterChamp(QStringLiteral("fenetreActiviteJours"), QStringLiteral("Fenêtre d'évaluation (jours)"),
                 QStringLiteral("Ex : 30"), parent);
    section(QStringLiteral("Commission de parrainage boutique"),
            QStringLiteral("section_commissionParrainage"));
    ajouterChamp(QStringLiteral("commissionParrainageBoutique"), QStringLiteral("Montant"),
                 QStringLiteral("Ex : 2000"), parent);
    ajouterRegle(QStringLiteral("fraisTransfertWallet"), QStringLiteral("Frais de transfert de Ovami"),
                 QStringLiteral("Appliqués quand un acteur transfère du Ovami à un enfant direct."), parent);
    ajouterRegle(QStringLiteral("fraisRetraitWallet"), QStringLiteral("Frais de retrait de Ovami"),
                 QStringLiteral("Appliqués sur une demande de retrait de Ovami."), parent);
    ajouterRegle(
        QStringLiteral("bonusConversionWalletCredit"),
        QStringLiteral("Bonus de conversion Ovami → crédit Talvo"),
        QStringLiteral("Incite un acteur réseau à convertir son Ovami en crédit Talvo plutôt qu'un simple "
                       "retrait — aucun frais, un bonus ajouté."),
        parent);
    section(QStringLiteral("Commission de recharge de crédit Talvo"),
            QStringLiteral("section_commissionRecharge"));
    colonne->addWidget(
        texteEcran(QStringLiteral("Versée en cascade à la chaîne de parrainage RÉELLE de la boutique "
                                  "rechargée (dealer_parrain_id), quelle que soit la source de la "
                                  "recharge. 0 = pas de remontée à ce niveau."),
                   QStringLiteral("note_commissionRecharge"), AppTextStyles::texteLeger(), parent));
    ajouterChamp(QStringLiteral("pourcentageDealer"), QStringLiteral("Pourcentage dealer (%)"),
                 QStringLiteral("Ex : 5"), parent);
    ajouterChamp(QStringLiteral("pourcentageSuperdealer"),
                 QStringLiteral("Pourcentage super-dealer — remontée (%)"),
                 QStringLiteral("0 = pas de remontée"), parent);
    ajouterChamp(QStringLiteral("pourcentageDistributeur"),
                 QStringLiteral("Pourcentage distributeur — remontée (%)"),
                 QStringLiteral("0 = pas de remontée"), parent);
    ajouterChamp(QStringLiteral("pourcentageParrainBoutique"),
                 QStringLiteral("Pourcentage parrain boutique-à-boutique (%)"),
                 QStringLiteral("Si la boutique n'a pas de dealer parrain, mais un parrain boutique"),
                 parent);
    // Both messages start empty and are driven by afficherEnvoi at the end of actualiser, from
    // m_erreur and m_succes.
    m_messageErreur =
        texteEcran(QString(), QStringLiteral("erreurConfig"),
                   AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), parent);
    m_messageSucces =
        texteEcran(QString(), QStringLiteral("succesConfig"),
                   AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), parent);
    colonne->addWidget(m_messageErreur);
    colonne->addWidget(m_messageSucces);
    m_indicateurEnvoi = indicateurProgression(parent, QStringLiteral("indicateurEnvoi"));
    colonne->addWidget(m_indicateurEnvoi, 0, Qt::AlignHCenter);
    // The click starts a detached coroutine, so the handler returns at once and enregistrer must
    // itself guard against a second start.
    m_bouton = new PrimaryButton(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(enregistrer(), this); }, parent);
    m_bouton->setObjectName(QStringLiteral("enregistrerConfig"));
    colonne->addWidget(m_bouton);
}

void ConfigReseauScreen::choisirPays(int index)
{
    // A change during a save would clear the messages and could swap the form for an editor while
    // the answer is still awaited.
    if (m_envoi)
        return;
    // The global entry carries an empty code, which becomes nullopt. Index 0 therefore gives no
    // country, while a later index gives that country's code.
    const QString code = m_listePays->itemData(index).toString();
    m_code = code.isEmpty() ? std::nullopt : std::optional(code);
    m_erreur.reset();
    m_succes.reset();
    actualiser();
}

// Rebuilds the visible state from the members and can be called repeatedly. It leaves the texts
// typed in the global form alone, so a refresh does not lose unsaved input there.
void ConfigReseauScreen::actualiser()
{
    // Selector, form and editor need the documents, so they stay hidden while a read is running or
    // after it has failed.
    const bool pret = !m_chargement && !m_erreurLecture;
    m_indicateurChargement->setVisible(m_chargement);
    m_etat->setVisible(m_erreurLecture.has_value());
    m_etat->setText(m_erreurLecture.value_or(QString()));
    m_reessayer->setVisible(m_erreurLecture.has_value() && !m_chargement);
    m_selecteur->setVisible(pret);

    // Stays null for the global choice and also when the chosen code is not among the active
    // countries; the global form is then shown. m_code is kept, so the country is selected again
    // if it returns to the list. The pointer refers into m_paysActifs and is used only during this
    // call.
    const AppPays* choisi = nullptr;
    for (const AppPays& p : m_paysActifs)
        if (m_code && p.code == *m_code)
            choisi = &p;
    // Clearing and refilling moves the current index several times; the blocker keeps those
    // intermediate changes from being signalled.
    const QSignalBlocker blocage(m_listePays);
    m_listePays->clear();
    m_listePays->addItem(QStringLiteral("Global (tous les pays)"), QString());
    for (const AppPays& p : m_paysActifs)
        m_listePays->addItem(p.nom + QStringLiteral(" (") + p.code + QLatin1Char(')'), p.code);
    m_listePays->setCurrentIndex(choisi ? m_listePays->findData(choisi->code) : 0);
    m_listePays->setEnabled(!m_envoi);

    // An editor is kept while its country stays selected, so refreshes do not discard what was
    // typed in it. Going from one country to another deletes the old one here and creates the new
    // one just below.
    if (m_editeur && (!pret || !choisi || m_editeur->code() != choisi->code)) {
        delete m_editeur;
        m_editeur = nullptr;
    }
    if (pret && choisi && !m_editeur) {
        // The editor takes the global documents by value at construction, which is why it is
        // created only once pret holds.
        m_editeur = new ConfigReseauPaysEditeur(conteneur(), choisi->code, choisi->nom, m_reseau,
                                                m_reseauPrive, m_zoneEditeur);
        m_zoneEditeur->layout()->addWidget(m_editeur);
    }
    m_zoneEditeur->setVisible(pret && choisi);
    m_formulaire->setVisible(pret && !choisi);

    // Index 1 is the fixed amount and 0 the percentage, following the order given in ajouterRegle.
    // With fraisRetraitWallet set to montant_fixe, the list goes to 1, the label becomes "Valeur
    // (montant)" and the hint "Ex : 200"; otherwise the hint is "Ex : 2".
    for (const auto& [cle, liste] : m_listesTypes) {
        const bool fixe = m_types.count(cle) && m_types.at(cle) == montantFixe;
        liste->setCurrentIndex(fixe ? 1 : 0);
        m_champs.at(cle)->definirLibelle(fixe ? QStringLiteral("Valeur (montant)")
                                              : QStringLiteral("Valeur (%)"));
        m_champs.at(cle)->definirIndication(fixe ? indications(cle).second : indications(cle).first);
        liste->setEnabled(!m_envoi);
    }
    for (const auto& [cle, champ] : m_champs)
        champ->setEnabled(!m_envoi);
    afficherEnvoi(m_messageErreur, m_messageSucces, m_indicateurEnvoi, m_bouton, m_erreur, m_succes, m_envoi);
}

// The read lambda fills two locals by reference. They live in this coroutine's frame, which stays
// suspended until the read has ended, so the references hold.
QCoro::Task<> ConfigReseauScreen::charger()
{
    const std::shared_ptr<ReseauRepository> depot = conteneur().lire(reseauRepositoryProvider);
    std::optional<DocumentsConfigReseau> documents;
    std::optional<FormulaireConfigReseau::Textes> textes;
    QCoro::Task<bool> lecture = lireConfigReseau(
        this, m_chargement, m_erreurLecture, QStringLiteral("Impossible de lire les paramètres réseau : "),
        [this] { actualiser(); },
        [depot, &documents, &textes]() -> QCoro::Task<> {
            documents = co_await depot->lireConfigReseau();
            // Converted in the same step as the read, so the fields are filled only after both
            // have succeeded.
            textes = FormulaireConfigReseau::lire(documents->publicDonnees, documents->priveDonnees);
        });
    // On false the locals may be empty, so nothing below may dereference them.
    if (!co_await std::move(lecture))
        co_return;
    // The raw documents are kept beside the form texts because the country editors need them as
    // their global reference.
    m_reseau = documents->publicDonnees;
    m_reseauPrive = documents->priveDonnees;
    // at() throws for a key without a field, so the keys returned by FormulaireConfigReseau::lire
    // must match those registered in construireFormulaire.
    for (const auto& [cle, texte] : textes->valeurs)
        m_champs.at(cle)->definirTexte(texte);
    // Set before actualiser, which picks the list entries, labels and hints from it.
    m_types = textes->types;
    actualiser();
}

// Gathers the form, validates it locally, then writes it. A validation error ends the method
// before the repository is used.
QCoro::Task<> ConfigReseauScreen::enregistrer()
{
    if (m_envoi)
        co_return;
    FormulaireConfigReseau::Textes saisis;
    // Rule values are included, since ajouterRegle registers them in m_champs as well; their types
    // are added from m_types afterwards.
    for (const auto& [cle, champ] : m_champs)
        saisis.valeurs[cle] = champ->texte();
    saisis.types = m_types;
    const FormulaireConfigReseau::Arguments resultat = FormulaireConfigReseau::construire(saisis);
    // The previous success text is cleared so that it does not stand beside the new error. Past
    // this block resultat.arguments is dereferenced unchecked, so construire must fill it whenever
    // it reports no error.
    if (resultat.erreur) {
        m_erreur = resultat.erreur;
        m_succes.reset();
        actualiser();
        co_return;
    }
    const std::shared_ptr<ReseauRepository> depot = conteneur().lire(reseauRepositoryProvider);
    // The arguments are copied into the lambda, so the write uses the values validated above even
    // if the form changes.
    QCoro::Task<bool> ecriture = enregistrerConfigReseau(
        this, m_envoi, m_erreur, m_succes, [this] { actualiser(); },
        [depot, arguments = *resultat.arguments]() -> QCoro::Task<> {
            co_await depot->definirConfigReseau(arguments);
        });
    if (!co_await std::move(ecriture))
        co_return;
    // Reached only when the write reported true, then shown by the refresh that follows.
    m_succes = QStringLiteral("Configuration enregistrée.");
    actualiser();
}
