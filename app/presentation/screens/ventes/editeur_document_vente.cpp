/*
 * Provides the common editor for sales documents: client, article lines, discounts, notes, totals
 * and saving. demarrer() starts the load and watches the session, and afficherEtat() picks between
 * the loading page, the refusal page and the form, which is built once. The lines in m_lignes are
 * the reference; handlers change them and redessiner() rebuilds the cards and totals from them.
 * remplir(), sauvegarder() and the intermediate field functions are the points where a particular
 * kind of document plugs in. During a save, m_enregistrement blocks edits, scans and a second
 * save.
 */
#include "app/presentation/screens/ventes/editeur_document_vente.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/champs/selection_au_focus.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/money/resume_totaux_card.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{
const QString caisse = QStringLiteral("caisse");

// takeAt() hands each layout item to the caller, so the item is deleted here. Deleting it does not
// delete the widget it wraps, which is why the widget is dealt with separately.
void vider(QVBoxLayout* zone)
{
    while (QLayoutItem* item = zone->takeAt(0)) {
        // Out of the tree at once (a card's own button may be running); deleted later.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

AppTextField* champ(const QString& libelle, const QString& nom, const QString& texte, QWidget* parent)
{
    auto* f = new AppTextField(libelle, parent);
    f->setObjectName(nom);
    f->definirTexte(texte);
    return f;
}
} // namespace

EditeurDocumentVente::EditeurDocumentVente(Conteneur& conteneur, Textes textes, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_textes(std::move(textes))
{
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, m_textes.titre);
    m_contenu = c.contenu;
    m_colonne = c.colonne;
    m_titre = findChild<QLabel*>(QStringLiteral("titreBarre"));
    auto* barre = findChild<BarreApplication*>();
    m_scan = new BarcodeScanButton(barre, QColor(CouleursApp::surface));
    m_scan->setObjectName(QStringLiteral("scanArticle"));
    barre->layout()->addWidget(m_scan);
    connect(m_scan, &BarcodeScanButton::codeScanne, this, [this](const QString& code) { scanner(code); });
    // The discount and notes fields are created before the form, so they already exist when
    // remplir() runs at the end of the load. They stay hidden in m_contenu until
    // construireFormulaire() moves them into the form.
    m_remise = champ(QStringLiteral("Remise globale"), QStringLiteral("champRemiseGlobale"), {}, m_contenu);
    m_remise->definirIndication(QStringLiteral("Optionnel"));
    m_notes = champ(QStringLiteral("Notes"), QStringLiteral("champNotes"), {}, m_contenu);
    m_notes->definirIndication(QStringLiteral("Optionnel"));
    m_remise->hide();
    m_notes->hide();
}

EditeurDocumentVente::~EditeurDocumentVente() = default;

void EditeurDocumentVente::demarrer()
{
    // The three watches make this part run again when the shop, the profile or the permissions
    // change. afficherEtat() reads the same providers itself, without subscribing through this
    // reader.
    partie([this](Lecteur& l) {
        l.watch(activeBoutiqueIdProvider);
        l.watch(currentUserProfileProvider);
        l.watch(currentPermissionsProvider);
        afficherEtat();
    });
    lancerDetache(charger(), this);
}

// Called by construireFormulaire() between the discount and the notes, so widgets appended to the
// given column land there. By default nothing is added.
void EditeurDocumentVente::ajouterChampsIntermediaires(QWidget*, QVBoxLayout*) {}

// Receives false when a save starts and true when it ends, so added fields can be locked along
// with the built-in ones.
void EditeurDocumentVente::activerChampsIntermediaires(bool) {}

// Loads articles, clients, VAT settings and currency decimals in turn, then lets the form appear.
// Without an active shop it returns early and m_chargement stays true, so the loading page
// remains.
QCoro::Task<> EditeurDocumentVente::charger()
{
    // Becomes null if the screen is destroyed during a wait. It is tested after the waits, before
    // members are touched, because the coroutine can resume after the widget is gone.
    QPointer<EditeurDocumentVente> moi(this);
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QCoro::Task<QList<ArticlesTableData>> lectureArticles =
        conteneur().lire(articleRepositoryProvider)->ecouterArticlesAdaptatif(*boutique).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lectureArticles);
    if (!moi)
        co_return;
    QCoro::Task<QList<ClientsTableData>> lectureClients =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(*boutique).premier();
    const QList<ClientsTableData> clients = co_await std::move(lectureClients);
    if (!moi)
        co_return;
    AppConfigTva tva;
    int decimales = 0;
    // The two failures have different effects. If the VAT settings cannot be read, the default
    // settings are used and the decimals are not requested, so they stay at 0. If only the
    // decimals fail, the VAT settings already read are kept.
    try {
        QCoro::Task<AppConfigTva> lectureTva = conteneur().attendre(configTvaProvider);
        tva = co_await std::move(lectureTva);
        if (!moi)
            co_return;
        try {
            QCoro::Task<int> lectureDecimales = conteneur().attendre(decimalesDeviseBoutiqueProvider);
            decimales = co_await std::move(lectureDecimales);
        } catch (...) {
            decimales = 0;
        }
    } catch (...) {
        tva = AppConfigTva();
    }
    // The catch blocks bypass the test made inside the try, so the screen has to be checked again
    // before its members are written.
    if (!moi)
        co_return;
    m_configTva = tva;
    m_decimales = decimales;
    m_modePrix = tva.modePrix;
    // The picker and the scanner work on this list without archived articles, whereas remplir()
    // receives the full list and can still find an archived one.
    for (const ArticlesTableData& a : articles)
        if (a.statut != QLatin1String("archive"))
            m_articles.append(a);
    for (const ClientsTableData& c : clients)
        if (c.statut == QLatin1String("actif") && !c.estClientDivers)
            m_clients.append(c);
    remplir(articles);
    // Must be cleared before the call below, otherwise afficherEtat() would still choose the
    // loading page.
    m_chargement = false;
    afficherEtat();
}

// The name of the current body is also the record of the current state. When the state is
// unchanged, the function returns early, so a permission or profile update does not disturb the
// form being filled in. The form requires an active shop, permission data and a finished load, and
// then the permission for m_textes.action.
void EditeurDocumentVente::afficherEtat()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    const EtatAsync<Carte> permissions = conteneur().lire(currentPermissionsProvider);
    QString etat = QStringLiteral("chargement");
    if (boutique && permissions.aDonnee() && !m_chargement) {
        const std::optional<AppUserProfile> profil =
            profilCourant(conteneur().lire(currentUserProfileProvider));
        const std::optional<AppTypeCompte> type =
            profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
        etat = aLaPermission(m_textes.action, caisse, *permissions.valeur(), type)
                   ? QStringLiteral("formulaire")
                   : QStringLiteral("accesRestreint");
    }
    if (m_corps && m_corps->objectName() == etat)
        return;
    m_scan->setVisible(etat == QLatin1String("formulaire"));
    m_titre->setText(etat == QLatin1String("accesRestreint") ? m_textes.titreRestreint : m_textes.titre);
    if (m_corps) {
        m_corps->hide();
        // The form is only hidden, because it holds the user's input and is built once. If access
        // is withdrawn and then restored, the same form is found again by its name and shown. The
        // other two pages hold nothing and are recreated when needed.
        if (m_corps->objectName() != QLatin1String("formulaire"))
            m_corps->deleteLater();
    }
    if (etat == QLatin1String("chargement")) {
        m_corps = pageChargement(m_contenu);
        m_corps->setObjectName(etat);
        m_colonne->addWidget(m_corps, 1);
    } else if (etat == QLatin1String("accesRestreint")) {
        m_corps = texteCentreEcran(QStringLiteral("— Accès restreint —"), etat, m_contenu);
        m_colonne->addWidget(m_corps, 1);
    } else {
        if (!m_formulaireConstruit)
            construireFormulaire();
        m_corps = m_contenu->findChild<QWidget*>(QStringLiteral("formulaire"));
        m_corps->show();
    }
}

// Runs once, the first time access is granted after the load. The client and article lists and
// m_avertissements are read only here, so they must be filled before that moment. The flag is set
// first because the final redessiner() does nothing without it.
void EditeurDocumentVente::construireFormulaire()
{
    m_formulaireConstruit = true;
    auto* formulaire = new QWidget(m_contenu);
    formulaire->setObjectName(QStringLiteral("formulaire"));
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    for (const QString& avertissement : m_avertissements) {
        QLabel* boite = texteEcran(avertissement, QStringLiteral("avertissement"),
                                   AppTextStyles::texteCourant(), formulaire);
        boite->setStyleSheet(
            QStringLiteral("background: #FEF3C7; color: #92400E; border-radius: 8px; padding: 8px;"));
        colonne->addWidget(boite);
    }

    m_choixClient = new SearchSelectField(QStringLiteral("Client (obligatoire)"), formulaire);
    m_choixClient->setObjectName(QStringLiteral("choixClient"));
    QList<SearchSelectItem> clients;
    for (const ClientsTableData& c : m_clients)
        clients.append({c.id, c.nom});
    m_choixClient->definirItems(clients);
    connect(m_choixClient, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_clientId = id;
        redessiner();
    });
    colonne->addWidget(m_choixClient);

    m_choixArticle = new SearchSelectField(QStringLiteral("Ajouter un article"), formulaire);
    m_choixArticle->setObjectName(QStringLiteral("choixArticle"));
    QList<SearchSelectItem> articles;
    for (const ArticlesTableData& a : m_articles) {
        // The bar code is part of the label, for example "Savon (123)"; an article whose code is
        // absent or empty shows its name alone.
        const QString code = a.codeBarre.value_or(QString());
        articles.append(
            {a.id, code.isEmpty() ? a.nom : a.nom + QStringLiteral(" (") + code + QLatin1Char(')')});
    }
    m_choixArticle->definirItems(articles);
    connect(m_choixArticle, &SearchSelectField::idChoisi, this,
            [this](const QString& id) { ajouterArticle(id); });
    colonne->addWidget(m_choixArticle);

    m_boiteErreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, formulaire);
    colonne->addWidget(m_boiteErreur);
    colonne->addWidget(texteEcran(QStringLiteral("Articles"), QStringLiteral("titreArticles"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), formulaire));
    m_zoneLignes = new QVBoxLayout;
    m_zoneLignes->setSpacing(8);
    colonne->addLayout(m_zoneLignes);

    // Changing a widget's parent hides it in Qt, hence the explicit show(). The text set before
    // the form existed moves with the field.
    m_remise->setParent(formulaire);
    m_remise->show();
    colonne->addWidget(m_remise);
    ajouterChampsIntermediaires(formulaire, colonne);
    m_notes->setParent(formulaire);
    m_notes->show();
    colonne->addWidget(m_notes);
    m_carteTotaux = new ResumeTotauxCard(ResultatTotaux(), m_decimales, formulaire);
    m_carteTotaux->setObjectName(QStringLiteral("resumeTotaux"));
    colonne->addWidget(m_carteTotaux);
    m_totauxIndisponibles =
        texteEcran(QString(), QStringLiteral("totauxIndisponibles"),
                   AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), formulaire);
    colonne->addWidget(m_totauxIndisponibles);
    m_enregistrer = new BoutonOuProgression(
        m_textes.boutonEnregistrer, [this] { lancerDetache(enregistrer(), this); }, formulaire);
    colonne->addWidget(m_enregistrer);
    colonne->addStretch(1);
    m_colonne->addWidget(formulaire, 1);
    redessiner();
}

// Brings the form back in line with the members. It does nothing before the form exists, since the
// widgets used below are still null. The article picker is always cleared, so it serves as an
// "add" control and not as a lasting choice.
void EditeurDocumentVente::redessiner()
{
    if (!m_formulaireConstruit)
        return;
    m_choixClient->definirIdSelectionne(m_clientId);
    m_choixArticle->definirIdSelectionne(std::nullopt);
    definirMessage(m_boiteErreur, m_erreur);
    afficherLignes();
    afficherTotaux();
}

// Replaces all the cards instead of updating them, which gives each one its current index. Text
// typed in a card but not yet applied is not in m_lignes, so it does not survive this call.
void EditeurDocumentVente::afficherLignes()
{
    vider(m_zoneLignes);
    QWidget* parent = m_zoneLignes->parentWidget();
    if (m_lignes.isEmpty())
        m_zoneLignes->addWidget(texteEcran(QStringLiteral("Aucun article ajouté."),
                                           QStringLiteral("aucunArticle"), AppTextStyles::texteLeger(),
                                           parent));
    for (int i = 0; i < m_lignes.size(); ++i)
        m_zoneLignes->addWidget(carteLigne(i, parent));
}

// Builds the card of one line from its stored values. The index is captured by the handlers, so
// the card is valid only until lines are removed; the redraw after a removal creates cards with
// new indexes.
QWidget* EditeurDocumentVente::carteLigne(int index, QWidget* parent)
{
    const AppLigneDocumentVente& ligne = m_lignes.at(index);
    const bool actif = !m_enregistrement;
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteLigne"));
    carte->setStyleSheet(QStringLiteral("#carteLigne { background: white; border-radius: 10px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);

    auto* entete = new QHBoxLayout;
    entete->addWidget(
        texteEcran(ligne.nomArticle, QStringLiteral("nomLigne"), AppTextStyles::sousTitre(), carte), 1);
    if (ligne.type == QLatin1String("service") || ligne.type == QLatin1String("combinaison"))
        entete->addWidget(pastilleCarte(ligne.type == QLatin1String("service")
                                            ? QStringLiteral("Service")
                                            : QStringLiteral("Combinaison"),
                                        QStringLiteral("badgeLigne"), CouleursApp::secondaire, carte));
    auto* supprimer = new QToolButton(carte);
    supprimer->setObjectName(QStringLiteral("supprimerLigne"));
    supprimer->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
    supprimer->setAccessibleName(QStringLiteral("Supprimer"));
    supprimer->setAutoRaise(true);
    supprimer->setEnabled(actif);
    connect(supprimer, &QToolButton::clicked, this, [this, index] {
        if (index < m_lignes.size())
            m_lignes.removeAt(index);
        redessiner();
    });
    entete->addWidget(supprimer);
    colonne->addLayout(entete);

    auto* champs = new QHBoxLayout;
    AppTextField* qte = champ(QStringLiteral("Qté"), QStringLiteral("champQte"), ligne.qte.texte(), carte);
    AppTextField* prix =
        champ(QStringLiteral("Prix unit."), QStringLiteral("champPrix"), ligne.prixUnitaire.texte(), carte);
    champs->addWidget(qte, 1);
    champs->addWidget(prix, 1);
    colonne->addLayout(champs);
    AppTextField* remise = champ(QStringLiteral("Remise sur cette ligne"), QStringLiteral("champRemiseLigne"),
                                 ligne.remiseLigne.texte(), carte);
    remise->definirIndication(QStringLiteral("Montant fixe"));
    colonne->addWidget(remise);
    // Each field is applied on its own: unreadable text leaves the stored value as it was. A
    // quantity must also be above zero, so typing 0 over 2 keeps 2, while a price or discount of 0
    // is accepted. The redraw then puts the stored values back into the fields.
    const auto appliquerLigne = [this, index, qte, prix, remise] {
        if (m_enregistrement || index >= m_lignes.size())
            return;
        AppLigneDocumentVente& l = m_lignes[index];
        if (const std::optional<Nombre> q = lireNombrePoint(qte->texte().trimmed()); q && q->versReel() > 0)
            l.qte = *q;
        if (const std::optional<Nombre> p = lireNombrePoint(prix->texte().trimmed()))
            l.prixUnitaire = *p;
        if (const std::optional<Nombre> r = lireNombrePoint(remise->texte().trimmed()))
            l.remiseLigne = *r;
        redessiner();
    };
    // As at the till: a click selects the prefilled value, so that typing replaces it; Enter applies.
    for (AppTextField* f : {qte, prix, remise}) {
        f->setEnabled(actif);
        selectionnerAuFocus(f->saisie());
        connect(f->saisie(), &QLineEdit::returnPressed, this, appliquerLigne);
    }

    auto* appliquer = new SecondaryButton(QStringLiteral("Appliquer"), appliquerLigne, carte);
    appliquer->setObjectName(QStringLiteral("appliquer"));
    appliquer->setEnabled(actif);
    colonne->addWidget(appliquer, 0, Qt::AlignLeft);
    colonne->addWidget(texteEcran(QStringLiteral("Sous-total : ") + texteFixe(ligne.sousTotal(), 2),
                                  QStringLiteral("sousTotalLigne"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
    return carte;
}

// Recomputes the totals from the lines and the discount field. If the calculation throws, the
// error text takes the place of the card, so outdated amounts are not left on display next to
// changed lines.
void EditeurDocumentVente::afficherTotaux()
{
    QList<LigneTotaux> lignes;
    for (const AppLigneDocumentVente& l : m_lignes)
        lignes.append({l.prixUnitaire, l.qte, l.remiseLigne, l.tauxTva});
    try {
        const ResultatTotaux totaux =
            calculerTotaux(m_configTva.tvaActive, m_decimales, lignes, m_modePrix, remiseGlobale());
        m_carteTotaux->definirTotaux(totaux, m_decimales);
        m_carteTotaux->show();
        m_totauxIndisponibles->hide();
    } catch (...) {
        m_totauxIndisponibles->setText(QStringLiteral("Totaux indisponibles : ") +
                                       texteErreur(std::current_exception()));
        m_totauxIndisponibles->show();
        m_carteTotaux->hide();
    }
}

// Copies the article's name, reference, type, price and rate into the line, which from then on can
// be edited apart from the article. The price is resolved with m_modePrix, the same mode
// afficherTotaux() passes to calculerTotaux(), so both must keep using the same value.
AppLigneDocumentVente EditeurDocumentVente::ligneDepuisArticle(const ArticlesTableData& a, Nombre qte) const
{
    const PrixEtTaux prix = prixEtTauxPourDocument(a.tvaActive, m_decimales, m_modePrix, a.prixVenteTtc,
                                                   m_configTva.tvaActive, a.tva, a.prixVenteHt);
    AppLigneDocumentVente l;
    l.articleId = a.id;
    l.nomArticle = a.nom;
    l.refArticle = a.ref;
    l.type = a.type;
    l.qte = qte;
    l.prixUnitaire = Nombre(prix.prixUnitaire);
    l.remiseLigne = Nombre(0);
    l.tauxTva = Nombre(prix.tauxTva);
    return l;
}

// Adding the same article twice makes two separate lines of quantity 1 instead of raising the
// first one. An unknown id adds nothing, but the redraw still clears the picker.
void EditeurDocumentVente::ajouterArticle(const QString& articleId)
{
    for (const ArticlesTableData& a : m_articles)
        if (a.id == articleId) {
            m_lignes.append(ligneDepuisArticle(a, Nombre(1)));
            break;
        }
    redessiner();
}

void EditeurDocumentVente::scanner(const QString& code)
{
    // The scan button sits in the title bar and is not among the widgets disabled during a save,
    // so scans are refused here. A code that matches no article is ignored, and the first match
    // wins.
    if (m_enregistrement)
        return;
    for (const ArticlesTableData& a : m_articles)
        if (a.codeBarre && *a.codeBarre == code) {
            ajouterArticle(a.id);
            return;
        }
}

Nombre EditeurDocumentVente::remiseGlobale() const
{
    // An empty or unreadable discount counts as 0, so the field can stay blank.
    return lireNombrePoint(m_remise->texte().trimmed()).value_or(Nombre(0));
}

// The message is kept even when the form is not built yet; redessiner() displays it later.
void EditeurDocumentVente::definirErreur(const std::optional<QString>& erreur)
{
    m_erreur = erreur;
    if (m_boiteErreur)
        definirMessage(m_boiteErreur, m_erreur);
}

void EditeurDocumentVente::definirEnregistrement(bool enCours)
{
    // Set before the cards are rebuilt, because carteLigne() reads this flag to enable or disable
    // its fields and buttons. The form must already exist, as its widgets are used directly.
    m_enregistrement = enCours;
    m_enregistrer->definirOccupe(enCours);
    for (QWidget* w : std::initializer_list<QWidget*>{m_choixClient, m_choixArticle, m_remise, m_notes})
        w->setEnabled(!enCours);
    activerChampsIntermediaires(!enCours);
    afficherLignes();
}

// Checks the input, locks the form, waits for sauvegarder() and unlocks. The flag is raised before
// the first wait, so a second click during the save returns at the first test.
QCoro::Task<> EditeurDocumentVente::enregistrer()
{
    if (m_enregistrement)
        co_return;
    if (!m_clientId) {
        definirErreur(QStringLiteral("Sélectionnez un client."));
        co_return;
    }
    if (m_lignes.isEmpty()) {
        definirErreur(QStringLiteral("Ajoutez au moins un article."));
        co_return;
    }
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<EditeurDocumentVente> moi(this);
    definirErreur(std::nullopt);
    definirEnregistrement(true);
    const QString notesSaisies = m_notes->texte().trimmed();
    // Notes made only of spaces are passed on as absent, not as an empty text.
    const std::optional<QString> notes = notesSaisies.isEmpty() ? std::nullopt : std::optional(notesSaisies);
    // Holds the failure until the screen is known to exist. The catch blocks write only to this
    // local, since the widget may have been destroyed while the save was running.
    std::optional<QString> echec;
    try {
        QCoro::Task<> sauvegarde = sauvegarder(utilisateur->uid, *boutique, m_lignes, remiseGlobale(), notes);
        co_await std::move(sauvegarde);
    } catch (const ErreurFonctionServeur& e) {
        echec = e.texte();
    } catch (...) {
        echec = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Unlocks after success and failure alike, so the user can correct the document and try again
    // with the lines still in place.
    definirEnregistrement(false);
    if (echec)
        definirErreur(echec);
}
