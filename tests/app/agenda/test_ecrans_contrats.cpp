/*
 * Drives the contract creation, detail and list screens as real widgets over a shop environment
 * rebuilt for each test. A test seeds backend documents or local clients, shows a screen, presses
 * buttons found by object name, then compares visible labels and stored documents. The
 * environment, container, shop id and user id set in init() are shared by the helpers, so seeding
 * and paths follow the signed-in user. Effects that arrive through the event loop are polled with
 * the QTRY macros before later steps rely on them.
 */
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/agenda/app_contrat.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/contrat_detail_screen.h"
#include "app/presentation/screens/agenda/contrats_list_screen.h"
#include "app/presentation/screens/agenda/create_contrat_screen.h"
#include "app/presentation/screens/agenda/textes_contrats.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/ui/surface_signature.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Collects the text of the visible labels with this object name. Hidden labels, or labels under a
// hidden parent, are skipped, so comparing the whole list checks count, order and wording at once.
QStringList textes(QWidget* ecran, const QString& nom)
{
    QStringList trouves;
    for (QLabel* l : ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            trouves << l->text();
    return trouves;
}

// The rank counts visible buttons alone: vu++ runs only once isVisible() has passed. With a first
// signatory already signed and two pending ones, rank 1 of "signer" is therefore the third
// signatory. Returns null when there are too few, which tests also use to assert that a button is
// absent.
QAbstractButton* bouton(QWidget* ecran, const QString& nom, int rang = 0)
{
    int vu = 0;
    for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>(nom))
        if (b->isVisible() && vu++ == rang)
            return b;
    return nullptr;
}

// Builds a signatory still to sign: status, image and date keep the model's defaults. Going
// through versFirestore() keeps seeded data in the shape the model itself writes.
Valeur signataire(const QString& type, const QString& personne, const QString& nom, qint64 niveau = 1)
{
    AppSignataire s;
    s.type = type;
    s.personneId = personne;
    s.nomAffiche = nom;
    s.niveauSignature = niveau;
    return Valeur(s.versFirestore());
}

// Builds an already signed signatory. The date is optional so that the "Signé" label can be
// checked both with and without a day.
Valeur signe(const QString& type, const QString& personne, const QString& nom, std::optional<QDateTime> date)
{
    AppSignataire s;
    s.type = type;
    s.personneId = personne;
    s.nomAffiche = nom;
    s.statut = QStringLiteral("signe");
    s.signatureUrl = QStringLiteral("https://x/s.png");
    s.dateSignature = date;
    return Valeur(s.versFirestore());
}

// Grants the listed actions under services_rdv and leaves the others out: droits({"a"}) gives
// {services_rdv: {a: true}}.
Carte droits(std::initializer_list<const char*> actions)
{
    Carte rdv;
    for (const char* a : actions)
        rdv.inserer(QString::fromLatin1(a), true);
    return Carte{{"services_rdv", rdv}};
}

} // namespace

// The contract screens on the real backend: the form and its checks, signing on the device (online,
// refused, offline then finished once the replay lands or on the next opening), the PDF stored, printed or
// shared, and the list.
class TestEcransContrats final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nomFichier_data();
    void nomFichier();
    void creationDepuisRdv();
    void verifications();
    void signatureEnLigne();
    void signatureHorsLigne();
    void affichageEtDroits();
    void pdf();
    void liste();

private:
    template <typename E> E* montrer(E* ecran);
    void semerContrat(const QString& id, Liste signataires, Carte autres = {});
    void semerClient(const QString& id, const QString& nom, const QString& statut, bool divers = false);
    void signerSurLePad(ContratDetailScreen* ecran, int rang);
    QString chemin(const QString& suite) const;
    void nouvelUtilisateur(const Carte& permissions);

    // The order of these three matters: members are destroyed in reverse, so the screen goes
    // before the container it was built on, and the container before its environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
    // The signed-in user. semerContrat() writes it as the author, so a contract seeded after
    // nouvelUtilisateur() belongs to the new user.
    QString m_uid;
};

void TestEcransContrats::init()
{
    AppTheme::appliquer();
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    // Must be written before a screen is built, so that the container works on the same shop as
    // the paths from chemin().
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestEcransContrats::cleanup()
{
    // The screen goes first, then detached tasks are drained to zero, because a task still running
    // could use the container or the backend released just after.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

// Takes ownership of the screen. The new screen is constructed before reset() deletes the former
// one, so a pointer kept from an earlier call dangles afterwards. The concrete type is returned to
// let tests reach the screen's own dialogs.
template <typename E> E* TestEcransContrats::montrer(E* ecran)
{
    m_ecran.reset(ecran);
    ecran->resize(1366, 768);
    ecran->show();
    return ecran;
}

// Temporary signature documents sit beside the contracts: chemin("abc_sig1") is
// boutiques/<shop>/contrats/abc_sig1. The same paths address stored files, as in
// "abc/contrat.pdf".
QString TestEcransContrats::chemin(const QString& suite) const
{
    return QStringLiteral("boutiques/%1/contrats/%2").arg(m_boutique, suite);
}

void TestEcransContrats::semerContrat(const QString& id, Liste signataires, Carte autres)
{
    // The defaults describe a draft by the current user, with no date_creation; the list test
    // relies on that absence.
    Carte champs{{"modele_nom", "Bail " + id},
                 {"contenu", "Texte du contrat"},
                 {"statut", "brouillon"},
                 {"signataires", signataires},
                 {"auteur_id", m_uid}};
    // Applied last so that a caller's value replaces the default, for instance a "statut" of
    // "signe" instead of "brouillon".
    for (const QString& cle : autres.cles())
        champs.inserer(cle, autres.valeur(cle));
    m_env->session().semer(chemin(id), champs);
}

// Clients are written to the container's local database, whereas collaborators and contracts are
// seeded as backend documents. Waiting for the upsert guarantees the row is there before a screen
// opens.
void TestEcransContrats::semerClient(const QString& id,
                                     const QString& nom,
                                     const QString& statut,
                                     bool divers)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = m_boutique;
    c.nom = nom;
    c.statut = statut;
    c.estClientDivers = divers;
    attendre(m_c->lire(appDatabaseProvider)->clientsDao().upsertClient(c));
}

// Switches user in the middle of a test with the same teardown order as cleanup(). A fresh
// container keeps nothing read for the previous user, and so needs the active shop again. Screen
// pointers obtained earlier are invalid after this call.
void TestEcransContrats::nouvelUtilisateur(const Carte& permissions)
{
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_uid = m_env->nouvelEmploye(m_boutique, permissions, QStringLiteral("Paul"));
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

// Presses "Signer" on the rang-th shown button, draws on the pad and validates it.
void TestEcransContrats::signerSurLePad(ContratDetailScreen* ecran, int rang)
{
    // The dialog is left open with the drawing on it: callers click "valider" themselves, which
    // lets them inspect or change the stored state in between.
    QAbstractButton* signer = nullptr;
    // The assignment sits inside the polled expression, so the lookup is repeated until the screen
    // has loaded and shows the button.
    QTRY_VERIFY((signer = bouton(ecran, "signer", rang)));
    signer->click();
    QTRY_VERIFY(ecran->dialogueSignature() && ecran->dialogueSignature()->isVisible());
    auto* pad = ecran->dialogueSignature()->findChild<SignaturePadWidget*>();
    // Press, move and release go to the drawing surface, in its own coordinates, to make one
    // stroke rather than a single point.
    QTest::mousePress(pad->surface(), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(pad->surface(), QPoint(60, 50));
    QTest::mouseRelease(pad->surface(), Qt::LeftButton, {}, QPoint(120, 40));
}

void TestEcransContrats::nomFichier_data()
{
    // Column names must match the variable names given to QFETCH in nomFichier().
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("nom");
    // "/" and ":" each become "_", while the ordinary space after the colon stays.
    QTest::newRow("barre et deux-points") << "Bail 1/2: test"
                                          << "Bail 1_2_ test.pdf";
    QTest::newRow("tous les interdits") << "a\\b*c?d\"e<f>g|h"
                                        << "a_b_c_d_e_f_g_h.pdf";
    // The final "_" fixes the order of the steps: the newline is replaced first, then the outer
    // spaces are trimmed. Trimming first would remove the newline and give "Bail_été.pdf".
    QTest::newRow("contrôle et espaces")
        << QStringLiteral("  Bail\tété\n ") << QStringLiteral("Bail_été_.pdf");
    // Nothing is left after trimming, so a fixed name is used instead of a bare ".pdf".
    QTest::newRow("vide") << "   "
                          << "contrat.pdf";
}

void TestEcransContrats::nomFichier()
{
    QFETCH(QString, titre);
    QFETCH(QString, nom);
    QCOMPARE(nomFichierContrat(titre), nom);
}

void TestEcransContrats::creationDepuisRdv()
{
    // Of these three clients, "awa" alone can be picked: "divers" is flagged as walk-in and
    // "parti" is inactive.
    semerClient("awa", "Awa", "actif");
    semerClient("divers", "Client divers", "actif", true);
    semerClient("parti", "Parti", "inactif");
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"uid", "e1"}, {"nom", "Paul"}, {"statut", "inactif"}});
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e2").arg(m_boutique),
                           Carte{{"uid", "e2"}, {"nom", "Fatou"}});
    // The appointment sets a client id and a service but no client name, so the prefilled
    // signatory reads "Client", not the stored "Client divers". The service gives the proposed
    // title "Contrat — Coupe".
    AppRdv rdv;
    rdv.id = QStringLiteral("r1");
    rdv.clientId = QStringLiteral("divers");
    rdv.nomService = QStringLiteral("Coupe");
    auto* ecran = montrer(new CreateContratScreen(*m_c, rdv));
    QTRY_COMPARE(textes(ecran, "nomSignataire"), QStringList{"Client"});
    QCOMPARE(ecran->findChild<AppTextField*>("champNom")->texte(), QStringLiteral("Contrat — Coupe"));
    QCOMPARE(textes(ecran, "titreSignataires"), QStringList{"Signataires (1/4)"});

    // The walk-in and inactive clients are not offered; a chosen one is not offered again.
    const auto ajouter = [&](bool collaborateur, const QString& id, bool niveau2) {
        // Adds one person through the dialog and returns the ids offered, so one call checks both
        // the filter and the addition. An id that is not offered cancels the dialog.
        bouton(ecran, "ajouterSignataire")->click();
        // qWaitFor is used because the QTRY macros return without a value, which does not fit a
        // lambda returning a list. The marker text makes the caller's comparison fail visibly.
        if (!QTest::qWaitFor([&] { return ecran->dialogueAjout() && ecran->dialogueAjout()->isVisible(); }))
            return QStringList{"pas de dialogue"};
        DialogueAjoutSignataire* dialogue = ecran->dialogueAjout();
        // Level 2 is pressed before the type on purpose: a collaborator asked for with niveau2
        // shows that changing type brings the level back to 1.
        if (niveau2)
            dialogue->findChild<QAbstractButton*>("niveau2")->click();
        if (collaborateur)
            dialogue->findChild<QAbstractButton*>("typeCollaborateur")->click();
        auto* choix = dialogue->findChild<SearchSelectField*>("choixPersonne");
        QStringList offerts;
        for (const SearchSelectItem& i : choix->itemsProposes())
            offerts << i.id;
        if (!offerts.contains(id)) {
            dialogue->reject();
            return offerts;
        }
        // Emits the field's signal directly, which selects the person without going through its
        // list of suggestions.
        emit choix->idChoisi(id);
        dialogue->findChild<QAbstractButton*>("ajouter")->click();
        return offerts;
    };
    bouton(ecran, "ajouterSignataire")->click();
    QTRY_VERIFY(ecran->dialogueAjout() && ecran->dialogueAjout()->isVisible());
    // With nobody chosen yet, "ajouter" has no action. Cancelling must then leave the list with
    // the prefilled client alone.
    QVERIFY(!ecran->dialogueAjout()->findChild<BoutonApp*>("ajouter")->aUneAction());
    ecran->dialogueAjout()->reject();
    QTRY_VERIFY(!ecran->dialogueAjout());
    QTRY_COMPARE(textes(ecran, "nomSignataire"), QStringList{"Client"});
    QCOMPARE(ajouter(false, "awa", true), QStringList{"awa"});
    QTRY_COMPARE(textes(ecran, "detailSignataire"), (QStringList{"Client — Niveau 1", "Client — Niveau 2"}));
    // Awa is already a signatory, so nothing remains to offer and the helper cancels the dialog.
    QCOMPARE(ajouter(false, "awa", false), QStringList{});
    QTRY_VERIFY(!ecran->dialogueAjout());
    // "Niveau 2" then "Collaborateur": level 1; the inactive collaborator is offered.
    QCOMPARE(ajouter(true, "e1", true), (QStringList{"e1", "e2"}));
    // value(2) gives an empty string while the list is still short, so polling goes on instead of
    // reading out of range.
    QTRY_COMPARE(textes(ecran, "detailSignataire").value(2), QStringLiteral("Collaborateur — Niveau 1"));
    QCOMPARE(ajouter(true, "e2", false), QStringList{"e2"});
    // The walk-in client, Awa, e1 and e2 make four, the maximum, and the add button disappears.
    QTRY_COMPARE(textes(ecran, "titreSignataires"), QStringList{"Signataires (4/4)"});
    QVERIFY(!bouton(ecran, "ajouterSignataire"));
    capturerEcran(ecran, QStringLiteral("create_contrat"));

    // The surrounding spaces and newlines check that both fields are trimmed before being stored.
    ecran->findChild<AppTextField*>("champNom")->definirTexte(QStringLiteral("  Bail coiffure  "));
    ecran->findChild<QPlainTextEdit*>("champContenu")->setPlainText(QStringLiteral("\n Le texte. \n"));
    bouton(ecran, "creerContrat")->click();
    Routeur* routeur = m_c->lire(appRouterProvider).get();
    QTRY_VERIFY(routeur->emplacement().startsWith(QStringLiteral("/contrats/")));
    // Splitting "/contrats/xyz" on "/" gives an empty part 0, "contrats" as part 1 and the id from
    // part 2 on.
    const QString id = routeur->emplacement().section(QLatin1Char('/'), 2);
    const std::optional<Carte> stocke = m_env->session().lireStocke(chemin(id));
    QVERIFY(stocke);
    QCOMPARE(stocke->valeur("modele_nom"), Valeur("Bail coiffure"));
    QCOMPARE(stocke->valeur("contenu"), Valeur("Le texte."));
    QCOMPARE(stocke->valeur("rdv_id"), Valeur("r1"));
    const AppContrat contrat = AppContrat::depuisFirestore(id, *stocke);
    QStringList personnes;
    // Reading back through the model checks type, person, name and level together, in the order of
    // addition. Collaborators are stored with the type "employe".
    for (const AppSignataire& s : contrat.signataires)
        personnes << s.type + ":" + s.personneId + ":" + s.nomAffiche + ":" +
                         QString::number(s.niveauSignature);
    QCOMPARE(personnes, (QStringList{"client:divers:Client:1", "client:awa:Awa:2", "employe:e1:Paul:1",
                                     "employe:e2:Fatou:1"}));
}

void TestEcransContrats::verifications()
{
    semerClient("awa", "Awa", "actif");
    auto* ecran = montrer(new CreateContratScreen(*m_c, std::nullopt));
    QTRY_VERIFY(bouton(ecran, "creerContrat"));
    QCOMPARE(textes(ecran, "aucunSignataire"), QStringList{"Aucun signataire ajouté."});
    // The message is read right after the click, without polling, so these checks must answer
    // synchronously. value(0) gives an empty string if no error is shown.
    const auto erreurApres = [&] {
        bouton(ecran, "creerContrat")->click();
        return textes(ecran, "erreurContrat").value(0);
    };
    // Name and signatories are both missing here, and the signatory message wins. The next steps
    // show that the name is checked before the content.
    ecran->findChild<AppTextField*>("champNom")->definirTexte(QStringLiteral("   "));
    QCOMPARE(erreurApres(), QStringLiteral("Ajoutez au moins un signataire."));
    bouton(ecran, "ajouterSignataire")->click();
    QTRY_VERIFY(ecran->dialogueAjout());
    emit ecran->dialogueAjout()->findChild<SearchSelectField*>("choixPersonne")->idChoisi("awa");
    ecran->dialogueAjout()->findChild<QAbstractButton*>("ajouter")->click();
    QTRY_COMPARE(textes(ecran, "nomSignataire"), QStringList{"Awa"});
    QCOMPARE(erreurApres(), QStringLiteral("Renseignez un nom pour ce contrat."));
    ecran->findChild<AppTextField*>("champNom")->definirTexte(QStringLiteral("Bail"));
    // Content made of blanks counts as empty.
    ecran->findChild<QPlainTextEdit*>("champContenu")->setPlainText(QStringLiteral(" \n "));
    QCOMPARE(erreurApres(), QStringLiteral("Renseignez le contenu du contrat."));
    // Removing the only signatory brings the first check back.
    QTRY_VERIFY(bouton(ecran, "retirerSignataire"));
    bouton(ecran, "retirerSignataire")->click();
    QTRY_COMPARE(textes(ecran, "aucunSignataire"), QStringList{"Aucun signataire ajouté."});
    QCOMPARE(erreurApres(), QStringLiteral("Ajoutez au moins un signataire."));
    // Reads from the server rather than a cache, to prove that none of the four refused attempts
    // stored a contract.
    const RequeteCloud contrats(RefCollection(QStringLiteral("boutiques/%1/contrats").arg(m_boutique)));
    QVERIFY(attendre(m_env->session().kit().documents().lire(contrats, SourceLecture::Serveur))
                .documents.empty());
}

void TestEcransContrats::signatureEnLigne()
{
    SessionBackend& s = m_env->session();
    // One dated signature and two pending signatories. The date is shown without padding: 3 July
    // 2025 gives "3/7/2025".
    semerContrat("abc", Liste{signe("client", "c1", "Awa", QDateTime(QDate(2025, 7, 3), QTime(10, 0))),
                              signataire("employe", "e1", "Paul"), signataire("client", "c3", "Binta")});
    auto* ecran = montrer(new ContratDetailScreen(*m_c, QStringLiteral("abc")));
    QTRY_COMPARE(textes(ecran, "etatSignataire"),
                 (QStringList{"Signé le 3/7/2025", "En attente — Niveau 1", "En attente — Niveau 1"}));
    QCOMPARE(textes(ecran, "statutContrat"), QStringList{"Brouillon"});

    // The third signatory: abc_sig2 set to exactly {temporaire: true} before the pad opens.
    signerSurLePad(ecran, 1);
    QCOMPARE(*s.lireStocke(chemin("abc_sig2")), (Carte{{"temporaire", true}}));
    capturerEcran(ecran->dialogueSignature(), QStringLiteral("contrat_signature"));
    ecran->dialogueSignature()->findChild<QAbstractButton*>("valider")->click();
    // Success closes the dialog and removes the temporary document. The image stored under its
    // path remains, and its download address becomes the signatory's signatureUrl.
    QTRY_VERIFY(!ecran->dialogueSignature());
    QTRY_VERIFY(!s.lireStocke(chemin("abc_sig2")));
    const QUrl image = attendre(s.kit().stockage().adresseTelechargement(chemin("abc_sig2/signature.png")));
    const AppContrat apres = AppContrat::depuisFirestore("abc", *s.lireStocke(chemin("abc")));
    QCOMPARE(apres.signataires[2].signatureUrl, std::optional<QString>(image.toString()));
    QVERIFY(apres.signataires[2].dateSignature);
    // The expected day comes from the stored signature, not from the test's clock, so a run across
    // midnight still passes.
    const QDate jour = apres.signataires[2].dateSignature->date();
    QTRY_COMPARE(textes(ecran, "etatSignataire").value(2),
                 QStringLiteral("Signé le %1/%2/%3").arg(jour.day()).arg(jour.month()).arg(jour.year()));

    // Signed meanwhile with another signature: the refusal is shown, the document deleted, the dialog closed.
    signerSurLePad(ecran, 0);
    // The order matters: the pad is already open when another signature for index 1 goes through
    // the backend function, so the later "valider" meets a signatory who has signed.
    s.semer(chemin("abc_sig1"), Carte{{"temporaire", true}, {"signature_url", "https://x/autre.png"}});
    attendre(
        s.kit().fonctions().appeler(QStringLiteral("signerContratNiveau1"), Carte{{"boutiqueId", m_boutique},
                                                                                  {"contratId", "abc"},
                                                                                  {"indexSignataire", 1},
                                                                                  {"personneId", "e1"},
                                                                                  {"appareilId", "poste"}}));
    ecran->dialogueSignature()->findChild<QAbstractButton*>("valider")->click();
    QTRY_VERIFY(!ecran->dialogueSignature());
    QTRY_VERIFY(!s.lireStocke(chemin("abc_sig1")));
    auto* barre = ecran->findChild<BarreMessage*>();
    QTRY_COMPARE(barre ? barre->texte() : QString(), QStringLiteral("Erreur : Ce signataire a déjà signé."));
    // Every signatory signed: the backend signs the contract and the chip follows.
    QTRY_COMPARE(textes(ecran, "statutContrat"), QStringList{"Signé"});
    QVERIFY(!bouton(ecran, "signer"));
}

void TestEcransContrats::signatureHorsLigne()
{
    SessionBackend& s = m_env->session();
    semerContrat("abc", Liste{signataire("employe", "e1", "Paul")});
    m_c->lire(estEnLigneProvider);
    // The provider must report offline before the screen is used, otherwise the signature would
    // take the online path.
    s.connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(!m_c->lire(estEnLigneProvider));
    auto* ecran = montrer(new ContratDetailScreen(*m_c, QStringLiteral("abc")));
    signerSurLePad(ecran, 0);
    ecran->dialogueSignature()->findChild<QAbstractButton*>("valider")->click();
    QTRY_VERIFY(!ecran->dialogueSignature());
    // Offline, the dialog still closes, but the temporary document stays and exactly one operation
    // is queued for this shop and user.
    QCOMPARE(*s.lireStocke(chemin("abc_sig0")), (Carte{{"temporaire", true}}));
    const std::shared_ptr<AppDatabase> base = m_c->lire(appDatabaseProvider);
    QCOMPARE(attendre(base->operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, m_uid)).size(), 1);

    // Back online, the screen looks at once and finds nothing yet; the replay then stores the image on
    // the temporary document, and the screen that stayed signs once.
    s.connectivite().signaler({TypeConnexion::Wifi});
    QTRY_VERIFY(m_c->lire(estEnLigneProvider));
    QCOMPARE(*s.lireStocke(chemin("abc_sig0")), (Carte{{"temporaire", true}}));
    // The test builds the replay service and runs it by hand, which fixes the moment of the upload
    // and allows a check just before it. No extra replay handlers are supplied.
    auto rejeu = std::make_shared<RetryQueueService>(base, s.kit().stockage(), Horloge::systeme(),
                                                     GestionnairesRejeu{});
    attendre(rejeu->traiterFile(m_boutique, m_uid));
    QTRY_VERIFY(!s.lireStocke(chemin("abc_sig0")));
    QTRY_COMPARE(textes(ecran, "statutContrat"), QStringList{"Signé"});
    const AppContrat apres = AppContrat::depuisFirestore("abc", *s.lireStocke(chemin("abc")));
    QCOMPARE(
        apres.signataires[0].signatureUrl,
        std::optional<QString>(
            attendre(s.kit().stockage().adresseTelechargement(chemin("abc_sig0/signature.png"))).toString()));
    // A second signing attempt would be refused with an "Erreur" message, so the absence of one
    // supports the single signature. The bar may not exist at all.
    auto* barre = ecran->findChild<BarreMessage*>();
    QVERIFY(!barre || !barre->texte().startsWith(QStringLiteral("Erreur")));

    // Signed offline on a screen closed before the replay: the replay itself signs.
    semerContrat("def", Liste{signataire("employe", "e1", "Paul")});
    s.connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(!m_c->lire(estEnLigneProvider));
    ecran = montrer(new ContratDetailScreen(*m_c, QStringLiteral("def")));
    signerSurLePad(ecran, 0);
    ecran->dialogueSignature()->findChild<QAbstractButton*>("valider")->click();
    QTRY_VERIFY(!ecran->dialogueSignature());
    // Closing the screen before the network returns leaves no screen to finish the signature.
    m_ecran.reset();
    s.connectivite().signaler({TypeConnexion::Wifi});
    QTRY_VERIFY(m_c->lire(estEnLigneProvider));
    attendre(rejeu->traiterFile(m_boutique, m_uid));
    // Checked without polling: the signature must be complete by the time traiterFile() has
    // finished.
    QVERIFY(!s.lireStocke(chemin("def_sig0")));
    QVERIFY(AppContrat::depuisFirestore("def", *s.lireStocke(chemin("def"))).signataires[0].estSigne());
    montrer(new ContratDetailScreen(*m_c, QStringLiteral("def")));
    QTRY_COMPARE(textes(m_ecran.get(), "statutContrat"), QStringList{"Signé"});
}

void TestEcransContrats::affichageEtDroits()
{
    // A level 2 client signs through the client space, so no "signer" button is shown for him. The
    // stored status "en_signature" is displayed as "Brouillon", and a signature without a date
    // reads just "Signé".
    semerContrat("abc", Liste{signataire("client", "c2", "Awa", 2), signe("employe", "e1", "Paul", {})},
                 Carte{{"statut", "en_signature"}});
    auto* ecran = montrer(new ContratDetailScreen(*m_c, QStringLiteral("abc")));
    QTRY_COMPARE(textes(ecran, "etatSignataire"), (QStringList{"En attente — Niveau 2", "Signé"}));
    QCOMPARE(textes(ecran, "viaEspaceClient"), QStringList{"Via espace client"});
    QVERIFY(!bouton(ecran, "signer"));
    QCOMPARE(textes(ecran, "statutContrat"), QStringList{"Brouillon"});
    QCOMPARE(textes(ecran, "titreSignataires"), QStringList{"Signataires (2/4)"});
    capturerEcran(ecran, QStringLiteral("contrat_detail"));

    // From here on m_ecran is read directly, because montrer() has deleted the screen behind
    // "ecran".
    montrer(new ContratDetailScreen(*m_c, QStringLiteral("absent")));
    QTRY_COMPARE(textes(m_ecran.get(), "contratIntrouvable"), QStringList{"Contrat introuvable."});

    // The two rights are independent: generating opens the creation form but neither the detail
    // nor the list, and consulting signed contracts does not open the form.
    nouvelUtilisateur(droits({"generer_contrat_niveau1"}));
    montrer(new ContratDetailScreen(*m_c, QStringLiteral("abc")));
    QTRY_COMPARE(textes(m_ecran.get(), "accesRestreint"), QStringList{"— Accès restreint —"});
    montrer(new CreateContratScreen(*m_c, std::nullopt));
    QTRY_VERIFY(bouton(m_ecran.get(), "creerContrat"));
    montrer(new ContratsListScreen(*m_c));
    QTRY_COMPARE(textes(m_ecran.get(), "accesRestreint"), QStringList{"— Accès restreint —"});
    nouvelUtilisateur(droits({"consulter_contrats_signes"}));
    montrer(new CreateContratScreen(*m_c, std::nullopt));
    QTRY_COMPARE(textes(m_ecran.get(), "accesRestreint"), QStringList{"— Accès restreint —"});
}

void TestEcransContrats::pdf()
{
    SessionBackend& s = m_env->session();
    semerContrat("abc", Liste{signataire("client", "c1", "Awa")});
    // With nom_enc removed, the PDF heading expected below is the generic "Boutique" rather than
    // "Salon".
    Carte boutique = *s.lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.retirer(QStringLiteral("nom_enc"));
    s.semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    auto* ecran = montrer(new ContratDetailScreen(*m_c, QStringLiteral("abc")));
    QTRY_VERIFY(bouton(ecran, "voirPdf"));
    QTemporaryDir dossier;
    const QString imprime = dossier.filePath(QStringLiteral("imprime.pdf"));
    QStringList adresses;
    // Two rounds check that printing again keeps the same pdf_url. The printed file is removed
    // after each round, so its existence proves a new print.
    for (int fois = 0; fois < 2; ++fois) {
        prevoirImprimanteFichier(imprime);
        bouton(ecran, "voirPdf")->click();
        QTRY_VERIFY(QFile::exists(imprime));
        // Waiting for the button to be shown again makes sure the round is over before the stored
        // address is read.
        QTRY_VERIFY(bouton(ecran, "voirPdf"));
        adresses << s.lireStocke(chemin("abc"))->valeur("pdf_url").versTexte();
        QFile::remove(imprime);
    }
    QVERIFY2(adresses.front().contains(QStringLiteral("contrat.pdf")), qPrintable(adresses.front()));
    QCOMPARE(adresses.back(), adresses.front());
    const std::optional<QByteArray> fichier = m_env->fichierStocke(chemin("abc/contrat.pdf"));
    QVERIFY(fichier);
    // The title is printed in capitals, hence "BAIL ABC" for the seeded "Bail abc", and the pieces
    // must follow one another in this order.
    QVERIFY(dansLOrdre(texteFichierPdf(*fichier),
                       {"Boutique", "BAIL ABC", "Signataires", "Awa", "En attente de signature"}));

    // Kept to compare after sharing, which must write a file without changing the contract
    // document.
    const Carte avant = *s.lireStocke(chemin("abc"));
    const QString cible = dossier.filePath(QStringLiteral("partage.pdf"));
    prevoirCheminEnregistrement(cible);
    // A function that does nothing replaces the folder opener, so no file manager starts during
    // the test; it is reset once the file has been shared.
    definirOuvreurDossier([](const QString&) {});
    ecran->findChild<QToolButton*>("partagerPdf")->click();
    QTRY_VERIFY(QFile::exists(cible));
    QTRY_VERIFY(bouton(ecran, "voirPdf"));
    definirOuvreurDossier({});
    QCOMPARE(*s.lireStocke(chemin("abc")), avant);
}

void TestEcransContrats::liste()
{
    // The client is inactive, yet his name must still appear on his existing contracts.
    semerClient("c1", "Awa", "inactif");
    const auto date = [](int jour) {
        return Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, jour), QTime(9, 0))));
    };
    // The three contracts cover the status forms: "ancien" has one signature out of three,
    // "recent" is marked signed and shows "Signé" whatever its signatories, and "sansdate" has
    // none out of one.
    semerContrat("ancien",
                 Liste{signataire("client", "c1", "Awa"), signe("client", "c2", "B", {}),
                       signataire("employe", "e1", "Paul")},
                 Carte{{"date_creation", date(1)}});
    semerContrat("recent", Liste{signataire("employe", "e1", "Paul")},
                 Carte{{"date_creation", date(5)}, {"statut", "signe"}, {"auteur_id", "autre"}});
    semerContrat("sansdate", Liste{signataire("client", "c1", "Awa")});
    // A temporary signature document lives in the same collection and must not appear as a fourth
    // contract.
    m_env->session().semer(chemin("ancien_sig0"), Carte{{"temporaire", true}});

    auto* ecran = montrer(new ContratsListScreen(*m_c));
    // Newest first, with the undated contract last. "recent" has no client signatory, hence
    // "Client inconnu"; "ancien" has two and shows the first.
    QTRY_COMPARE(textes(ecran, "titreContrat"), (QStringList{"Bail recent", "Bail ancien", "Bail sansdate"}));
    QCOMPARE(textes(ecran, "clientContrat"), (QStringList{"Client inconnu", "Awa", "Awa"}));
    QCOMPARE(textes(ecran, "statutContrat"), (QStringList{"Signé", "1/3 signé(s)", "0/1 signé(s)"}));
    QVERIFY(ecran->findChild<QWidget*>("selecteurEmploye")->isVisible());
    capturerEcran(ecran, QStringLiteral("contrats_list"));
    auto* recherche = ecran->findChild<ListSearchField*>("rechercheContrats");
    // The search matches the date written as dd/MM/yyyy and the client's name regardless of case.
    // "2025" leaves out the undated contract.
    const QList<std::pair<QString, QStringList>> recherches{{"05/03/2025", {"Bail recent"}},
                                                            {"awa", {"Bail ancien", "Bail sansdate"}},
                                                            {"2025", {"Bail recent", "Bail ancien"}}};
    for (const auto& [texte, attendus] : recherches) {
        recherche->definirRecherche(texte);
        QTRY_COMPARE(textes(ecran, "titreContrat"), attendus);
    }

    // A collaborator without voir_contrats_tous_employes: his own contracts alone, no picker.
    nouvelUtilisateur(droits({"consulter_contrats_signes"}));
    ecran = montrer(new ContratsListScreen(*m_c));
    // The contracts seeded so far belong to the owner or to "autre", so the new user sees none of
    // them.
    QTRY_COMPARE(textes(ecran, "aucunContrat"), QStringList{"Aucun contrat."});
    // The "+" stays above the empty list's text: a click on it reaches it.
    auto* ajouter = ecran->findChild<QPushButton*>("boutonNouveauContrat");
    QTRY_VERIFY(ajouter->isVisible());
    // childAt() returns the topmost child at that point, so this fails if another widget covers
    // the button.
    QCOMPARE(ecran->childAt(ajouter->geometry().center()), ajouter);
    QVERIFY(!ecran->findChild<ListSearchField*>("rechercheContrats") ||
            !ecran->findChild<ListSearchField*>("rechercheContrats")->isVisible());
    QVERIFY(!ecran->findChild<QWidget*>("selecteurEmploye")->isVisible());
    // Seeded with the new user's id while the list is open, so the contract must appear without
    // reopening the screen.
    semerContrat("sien", Liste{signataire("client", "c1", "Awa")});
    QTRY_COMPARE(textes(ecran, "titreContrat"), QStringList{"Bail sien"});
}

// Provides main() with the application object that widgets need. The .moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEcransContrats)
#include "test_ecrans_contrats.moc"
