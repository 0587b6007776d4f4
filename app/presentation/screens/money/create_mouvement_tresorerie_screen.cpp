/*
 * Builds and drives the form that records a movement of money between two treasury accounts. The
 * chips and lists write the user's choice into m_type, m_source, m_destination and m_reception,
 * then mettreAJourChoix copies these members back to the widgets, so the members are the
 * reference. The form shows only once the permission, the currency's decimals and the receptions
 * have been read. Saving checks the input, locks the form, sends it to the repository, then either
 * leaves the screen or shows the error and unlocks.
 */
#include "app/presentation/screens/money/create_mouvement_tresorerie_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/tresorerie_repository_provider.h"
#include "app/core/repositories/money/tresorerie_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/utils/money/motifs_tresorerie.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

CreateMouvementTresorerieScreen::CreateMouvementTresorerieScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createMouvementTresorerieScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Mouvement de trésorerie"));
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    // The widgets must exist before the reactive part below is registered, because its callback
    // ends in mettreAJourEtat and mettreAJourChoix, which dereference them.
    construireFormulaire(m_formulaire);
    partie([this](Lecteur& l) {
        m_permis = permissionStock(l, QStringLiteral("gerer_tresorerie"), QStringLiteral("finance"));
        const std::optional<AppConfigTva> config = l.watch(configTvaProvider).valeur();
        m_decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur();
        // While the VAT settings have no value, a default AppConfigTva stands in, so the callback
        // can go on without them.
        const AppConfigTva tva = config.value_or(AppConfigTva{});
        // Either setting is enough: with tvaActive false and modePrixVerrouille true, m_tva is
        // true. It is one of the inputs of motifPossible.
        m_tva = tva.tvaActive || tva.modePrixVerrouille;
        mettreAJourEtat();
        mettreAJourChoix();
    });
    // Runs detached from the constructor; the loading page stays until this coroutine clears
    // m_chargement.
    lancerDetache(_chargerReceptions(), this);
}

CreateMouvementTresorerieScreen::~CreateMouvementTresorerieScreen() = default;

void CreateMouvementTresorerieScreen::construireFormulaire(QWidget* contenu)
{
    // The cast is unchecked: contenu must already carry a QVBoxLayout, and another kind of layout
    // would give undefined behaviour.
    auto* colonne = static_cast<QVBoxLayout*>(contenu->layout());
    colonne->addWidget(texteEcran(QStringLiteral("Type"), QStringLiteral("titreType"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), contenu));
    auto* types = new QHBoxLayout;
    m_sortie = new PuceChoix(QStringLiteral("Sortie"), QStringLiteral("typeSortie"), contenu);
    m_entree = new PuceChoix(QStringLiteral("Entrée"), QStringLiteral("typeEntree"), contenu);
    // Both chip handlers change m_type and then refresh everything, since the type decides the
    // checked chip, the reception block and whether the VAT motive is possible.
    connect(m_sortie, &PuceChoix::clicked, this, [this] {
        m_type = QStringLiteral("sortie");
        mettreAJourChoix();
    });
    connect(m_entree, &PuceChoix::clicked, this, [this] {
        m_type = QStringLiteral("entree");
        mettreAJourChoix();
    });
    types->addWidget(m_sortie);
    types->addWidget(m_entree);
    types->addStretch(1);
    colonne->addLayout(types);
    QList<std::pair<QString, QString>> comptes;
    // The accounts come as key then label, but champChoix takes label then key. The key ends up as
    // the item data, which findData and itemData rely on.
    for (const auto& [cle, libelle] : comptesTresorerie())
        comptes.append({libelle, cle});
    colonne->addWidget(
        champChoix(QStringLiteral("Source"), QStringLiteral("champSource"), comptes, &m_sources, contenu));
    // The signal activated fires only on a user's choice, not on setCurrentIndex, so
    // mettreAJourChoix can set the index without calling this handler again.
    connect(m_sources, &QComboBox::activated, this,
            [this](int index) { choisirSource(m_sources->itemData(index).toString()); });
    // Created empty because its content depends on the source; mettreAJourChoix fills it.
    colonne->addWidget(champChoix(QStringLiteral("Destination"), QStringLiteral("champDestination"), {},
                                  &m_destinations, contenu));
    connect(m_destinations, &QComboBox::activated, this, [this](int index) {
        m_destination = m_destinations->itemData(index).toString();
        mettreAJourChoix();
    });
    m_montant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                           QStringLiteral("Ex : 50000"), {}, contenu);
    colonne->addWidget(m_montant);
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, contenu);
    colonne->addWidget(m_notes);

    m_blocTva = new QWidget(contenu);
    auto* tva = new QVBoxLayout(m_blocTva);
    tva->setContentsMargins(0, 0, 0, 0);
    m_interrupteurTva = new QCheckBox(QStringLiteral("TVA reversée à l'État"), m_blocTva);
    m_interrupteurTva->setObjectName(QStringLiteral("interrupteurTva"));
    tva->addWidget(m_interrupteurTva);
    tva->addWidget(texteEcran(
        QStringLiteral(
            "Règlement de la TVA collectée : ce n'est pas une charge et ne change pas votre résultat net."),
        QStringLiteral("texteTva"), AppTextStyles::texteLeger(), m_blocTva));
    colonne->addWidget(m_blocTva);

    m_blocReception = new QWidget(contenu);
    auto* reception = new QVBoxLayout(m_blocReception);
    reception->setContentsMargins(0, 0, 0, 0);
    reception->addWidget(texteEcran(QStringLiteral("Réception liée (si connue)"),
                                    QStringLiteral("titreReception"),
                                    AppTextStyles::texteCourant().avecGraisse(QFont::Bold), m_blocReception));
    reception->addWidget(
        texteEcran(QStringLiteral("Optionnel, purement informatif — vous pourrez aussi lier "
                                  "cette sortie à une réception plus tard, depuis le détail de "
                                  "la réception."),
                   QStringLiteral("texteReception"), AppTextStyles::texteLeger(), m_blocReception));
    m_champReception = new SearchSelectField(QStringLiteral("Réception"), m_blocReception);
    m_champReception->setObjectName(QStringLiteral("champReception"));
    m_champReception->definirPlaceholder(QStringLiteral("Optionnel"));
    connect(m_champReception, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_reception = id;
        mettreAJourChoix();
    });
    reception->addWidget(m_champReception);
    colonne->addWidget(m_blocReception);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    // setStyleSheet replaces the whole sheet, so the existing one is put first to keep the style
    // given by ligneMessage.
    m_erreur->setStyleSheet(m_erreur->styleSheet() +
                            QStringLiteral("background: #FEE2E2; border-radius: 8px; padding: 8px;"));
    colonne->addWidget(m_erreur);
    m_enregistrer = new BoutonOuProgression(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(_enregistrer(), this); }, contenu);
    colonne->addWidget(m_enregistrer);
    // First pass from the members' defaults: "caisse" is selected as source, and the destination
    // list is filled without it, on "bancaire".
    mettreAJourChoix();
}

// Shows exactly one of three pages: loading until all three conditions hold, then the restricted
// notice or the form according to the permission. The dereference of m_permis is protected by
// pret, which is tested first and implies a value.
void CreateMouvementTresorerieScreen::mettreAJourEtat()
{
    const bool pret = m_permis.has_value() && m_decimales.has_value() && !m_chargement;
    m_pageChargement->setVisible(!pret);
    m_restreint->setVisible(pret && !*m_permis);
    m_formulaire->setVisible(pret && *m_permis);
}

// Asked both when showing the VAT block and when saving, so the two follow the same rule.
bool CreateMouvementTresorerieScreen::motifPossible() const
{
    return motifTvaReverseePossible(m_tva, m_destination, m_source, m_type);
}

// Keeps source and destination different. With "caisse" to "bancaire", choosing "bancaire" as
// source makes them equal, so the destination moves to the first account in the list whose key is
// not "bancaire". A destination that already differs is left as it is.
void CreateMouvementTresorerieScreen::choisirSource(const QString& source)
{
    m_source = source;
    if (m_destination == m_source) {
        for (const auto& [cle, libelle] : comptesTresorerie()) {
            if (cle != m_source) {
                m_destination = cle;
                break;
            }
        }
    }
    mettreAJourChoix();
}

void CreateMouvementTresorerieScreen::mettreAJourChoix()
{
    const bool sortie = m_type == QLatin1String("sortie");
    m_sortie->setChecked(sortie);
    m_entree->setChecked(!sortie);
    m_sources->setCurrentIndex(m_sources->findData(m_source));
    // Rebuilt on every refresh, since the account to leave out changes with the source. The
    // selection is lost by clear(), so it is looked up again from m_destination.
    m_destinations->clear();
    for (const auto& [cle, libelle] : comptesTresorerie()) {
        if (cle != m_source)
            m_destinations->addItem(libelle, cle);
    }
    const int index = m_destinations->findData(m_destination);
    m_destinations->setCurrentIndex(index >= 0 ? index : 0);
    // Hiding the block does not uncheck the box, which is why _enregistrer tests motifPossible
    // again before sending the motive.
    m_blocTva->setVisible(motifPossible());
    // m_reception is kept while the block is hidden: going to "Entrée" and back to "Sortie" brings
    // the same choice back.
    m_blocReception->setVisible(sortie);
    m_champReception->definirIdSelectionne(m_reception);
}

// The flag stops a second send, and disabling the inputs keeps the displayed values equal to those
// being sent. Each call with true needs a later call with false if the screen stays open.
void CreateMouvementTresorerieScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_sortie, m_entree, m_sources, m_destinations, m_montant, m_notes,
                                         m_interrupteurTva, m_champReception})
        w->setEnabled(!enCours);
    m_enregistrer->definirOccupe(enCours);
}

QCoro::Task<> CreateMouvementTresorerieScreen::_chargerReceptions()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen can be destroyed while the coroutine is suspended. The QPointer then becomes
    // null, and no member may be touched after the await until it has been tested.
    QPointer<CreateMouvementTresorerieScreen> moi(this);
    std::exception_ptr echec;
    QList<AppReception> receptions;
    try {
        // Only the first list of the stream is awaited, so receptions that arrive later do not
        // appear in the picker.
        QCoro::Task<QList<AppReception>> lecture =
            conteneur().lire(receptionRepositoryProvider)->ecouterReceptions(*boutique).premier();
        receptions = co_await std::move(lecture);
    } catch (...) {
        // The exception is kept rather than handled here, so that the test of moi comes first on
        // both the success and the failure path.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // A failed read does not block the form: the message is set, the list stays empty and loading
    // still ends, as the reception is optional.
    if (echec)
        definirMessage(m_erreur, texteEchecOperation(echec));
    QList<SearchSelectItem> items;
    // The supplier's delivery note number is the label; a reception without one is shown by its
    // id.
    for (const AppReception& r : receptions)
        items.append({r.id, r.numeroBonLivraisonFournisseur.value_or(r.id)});
    m_champReception->definirItems(std::move(items));
    m_chargement = false;
    mettreAJourEtat();
    // Run again now that the picker has its items, so that the selection is applied to the filled
    // list.
    mettreAJourChoix();
}

QCoro::Task<> CreateMouvementTresorerieScreen::_enregistrer()
{
    if (m_envoiEnCours)
        co_return;
    // The currency's decimals are passed to the parser; no value means that the amount is refused
    // and nothing is sent.
    const std::optional<Nombre> montant = lireMontantPositif(m_montant->texte(), m_decimales.value_or(0));
    if (!montant) {
        definirMessage(m_erreur, QStringLiteral("Saisissez un montant positif."));
        co_return;
    }
    // Last barrier for the rule that choisirSource keeps, before anything is sent.
    if (m_source == m_destination) {
        definirMessage(m_erreur, QStringLiteral("La source et la destination doivent être différentes."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateMouvementTresorerieScreen> moi(this);
    // Set before the first suspension, so a second click during the send ends at the guard at the
    // top.
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    const QString notes = m_notes->texte().trimmed();
    const std::optional<QString> notesEnvoyees =
        notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
    const bool sortie = m_type == QLatin1String("sortie");
    // A reception chosen earlier under "Sortie" is still in m_reception, so it is dropped here for
    // an entry.
    const std::optional<QString> reception = sortie ? m_reception : std::nullopt;
    // Both conditions count: a box checked before the accounts or the type changed sends no motive
    // if it is no longer possible.
    const std::optional<QString> motif = m_interrupteurTva->isChecked() && motifPossible()
                                             ? std::optional<QString>(QStringLiteral("tva_reversee"))
                                             : std::nullopt;
    std::exception_ptr echec;
    try {
        const std::shared_ptr<TresorerieRepository> depot = c.lire(tresorerieRepositoryProvider);
        // m_appel is a member, so a new try after a failure passes the same object as the first
        // one.
        QCoro::Task<> envoi = depot->enregistrerMouvement(*boutique, m_type, m_source, m_destination,
                                                          *montant, notesEnvoyees, reception, motif, m_appel);
        co_await std::move(envoi);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (!echec) {
        afficherMessage(this, QStringLiteral("Mouvement de trésorerie enregistré."),
                        BarreMessage::Genre::Succes, 4000);
        // Unlocking comes before pop(), which leaves the screen; after it only the coroutine's end
        // follows, with no use of members.
        definirEnvoi(false);
        c.lire(appRouterProvider)->pop();
        co_return;
    }
    // Rethrown only to sort it by type: a server function error shows its own text, any other goes
    // through texteEchecOperation.
    try {
        std::rethrow_exception(echec);
    } catch (const ErreurFonctionServeur& e) {
        definirMessage(m_erreur, e.texte());
    } catch (...) {
        definirMessage(m_erreur, texteEchecOperation(std::current_exception()));
    }
    // After a failure the inputs come back with their content, so the user can correct and send
    // again.
    definirEnvoi(false);
}
