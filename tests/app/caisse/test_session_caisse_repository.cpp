#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/reglages.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/rest/capture_requetes.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

using Montant = std::optional<Nombre>;

namespace
{

const QString appareil = QStringLiteral("appareil-essai");
const QString projet = QStringLiteral("talvo-essai");

AppConfigCaisse configCaisse(const QString& mode, Montant fond, Nombre seuil)
{
    AppConfigCaisse c;
    c.mode = mode;
    c.fondDefautEnc = fond;
    c.seuilEcartCommentaire = seuil;
    return c;
}

Horodatage instant(const QString& iso)
{
    return Horodatage::depuisQDateTime(QDateTime::fromString(iso, Qt::ISODate));
}

} // namespace

class TestSessionCaisseRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void reglagesParDefautEtErreur();
    void modeCaisseEcritLaCarteEntiere();
    void journalSelonLeTexte_data();
    void journalSelonLeTexte();
    void boutiqueAbsenteNEcritRien();
    void rdvStrategieEtIdentification();
    void fluxDeChaqueInstantane();
    void facturationEtImpression();

    void ouvertureEtSecondeOuverture();
    void montantAttendu();
    void reglesDesSessions();
    void montantAttenduSansFondNeLitRien();
    void cloture_data();
    void cloture();
    void secondeClotureEtCourse();
    void pageHistoriqueRequete();
    void pageHistoriqueBornes();

private:
    QString semerBoutique(const Carte& champs = {});
    QList<DocumentStocke> descendants(const QString& boutiqueId, const QString& collection);
    std::optional<AppSessionCaisse> sessionOuverte(const QString& boutiqueId);

    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<SessionCaisseRepository> m_repo;
    QString m_uid;
    int m_numero = 0;
};

void TestSessionCaisseRepository::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_session_caisse_repository"));
    AppareilIdService::definirPourTests(appareil);
    m_session = std::make_unique<SessionBackend>();
    m_uid = m_session->connecterNouveauCompte();
    m_repo = std::make_unique<SessionCaisseRepository>(m_session->kit().documents());
    ecrireReglage(Reglages::projetBackend, projet);
    ConfigurationRest::definirRacine(m_session->backend().options().urlBackend);
    KitCloud* kit = &m_session->kit();
    ConfigurationRest::definirSourceJeton([kit]() { return kit->auth().jetonId(); });
}

void TestSessionCaisseRepository::cleanupTestCase()
{
    m_repo.reset();
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

QString TestSessionCaisseRepository::semerBoutique(const Carte& champs)
{
    const QString id = QStringLiteral("boutique-%1").arg(++m_numero);
    Carte doc{{"nom_enc", "Boutique"}, {"proprietaire_uid", m_uid}, {"membres_ids", Liste{m_uid}}};
    for (const auto& [cle, valeur] : champs)
        doc.inserer(cle, valeur);
    m_session->semer(QStringLiteral("boutiques/") + id, doc);
    return id;
}

QList<DocumentStocke> TestSessionCaisseRepository::descendants(const QString& boutiqueId,
                                                               const QString& collection)
{
    QList<DocumentStocke> documents;
    m_session->backend().serveur().executer([&](ServeurBackend& s) {
        for (const DocumentStocke& d :
             s.magasin().descendants(projet, QStringLiteral("boutiques/") + boutiqueId))
            if (d.chemin.contains(QLatin1Char('/') + collection + QLatin1Char('/')))
                documents.append(d);
    });
    return documents;
}

std::optional<AppSessionCaisse> TestSessionCaisseRepository::sessionOuverte(const QString& boutiqueId)
{
    return premiereValeur(m_repo->ecouterSessionOuverte(boutiqueId, m_uid));
}

void TestSessionCaisseRepository::reglagesParDefautEtErreur()
{
    const QString id = semerBoutique();
    const AppConfigCaisse caisse = premiereValeur(m_repo->ecouterConfigCaisse(id));
    QCOMPARE(caisse.mode, QStringLiteral("libre"));
    QVERIFY(!caisse.fondDefautEnc);
    QCOMPARE(caisse.modeAnnulationClientDivers, QStringLiteral("remboursement_direct"));
    QCOMPARE(caisse.seuilEcartCommentaire.texte(), QStringLiteral("0"));
    QCOMPARE(premiereValeur(m_repo->ecouterConfigStockSortie(id)).strategie, QStringLiteral("fefo"));
    const AppConfigIdentificationClient ident = premiereValeur(m_repo->ecouterConfigIdentificationClient(id));
    QVERIFY(ident.telephoneActive && ident.qrActif && !ident.carteActive);
    const AppConfigRdvEnLigne rdv = premiereValeur(m_repo->ecouterConfigRdvEnLigne(id));
    QCOMPARE(rdv.delaiAnnulationClientHeures.texte(), QStringLiteral("24"));
    QVERIFY(rdv.horaires.memeHoraireTousJours && rdv.horaires.horairesParJour.isEmpty());
    QCOMPARE(rdv.horaires.horaireDefaut.heureDebut, QStringLiteral("09:00"));
    QCOMPARE(premiereValeur(m_repo->ecouterInfosFacturation(id)).couleurDocumentsArgb(), 0xFF1E3A8Au);
    QCOMPARE(premiereValeur(m_repo->ecouterConfigImpression(id)).typeImprimante,
             QStringLiteral("thermique_58"));

    const QString texte = semerBoutique({{"config_caisse", "libre"}});
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, premiereValeur(m_repo->ecouterConfigCaisse(texte)));
}

void TestSessionCaisseRepository::modeCaisseEcritLaCarteEntiere()
{
    const QString id = semerBoutique({{"config_caisse", Carte{{"cle_inconnue", true}}}});
    attendre(m_repo->definirModeCaisse(id, m_uid, "Awa",
                                       configCaisse("session_employe", Nombre(10000), Nombre(500)), Carte{}));
    const Carte boutique = m_session->lireStocke(QStringLiteral("boutiques/") + id).value();
    const Carte config = boutique.valeur("config_caisse").carte();
    QCOMPARE(config.cles(),
             (QStringList{"mode", "fond_defaut_enc", "mode_annulation_client_divers",
                          "autoriser_modification_prix_vente", "afficher_remises", "afficher_case_non_livre",
                          "bloquer_depassement_paiement", "autoriser_surplus_vers_avoir",
                          "seuil_ecart_commentaire", "afficher_choix_client", "afficher_option_impression"}));
    QVERIFY(config.valeur("fond_defaut_enc").estNul());
    QCOMPARE(config.valeur("seuil_ecart_commentaire"), Valeur(500));
    QCOMPARE(boutique.valeur("appareil_id"), Valeur(appareil));
    QCOMPARE(boutique.valeur("auteur_id"), Valeur(m_uid));
    QVERIFY(boutique.valeur("modif_timestamp").estHorodatage());

    const QList<DocumentStocke> journal = descendants(id, "journal_activite");
    QCOMPARE(journal.size(), 1);
    const Carte& entree = journal.first().champs;
    QCOMPARE(entree.valeur("type_action"), Valeur("modification_parametres_caisse"));
    QCOMPARE(entree.valeur("description"), Valeur("A modifié les paramètres de caisse"));
    QCOMPARE(entree.valeur("auteur_nom"), Valeur("Awa"));
    QCOMPARE(entree.valeur("donnees_avant"), Valeur(Carte{}));
    QCOMPARE(entree.valeur("donnees_apres"), Valeur(config));

    // With the float mode the float is written.
    attendre(m_repo->definirModeCaisse(id, m_uid, "Awa",
                                       configCaisse("session_fond", Nombre(10000), Nombre(0)), config));
    QCOMPARE(
        m_session->lireStocke(QStringLiteral("boutiques/") + id)->valeur("config_caisse")["fond_defaut_enc"],
        Valeur(10000));
}

void TestSessionCaisseRepository::journalSelonLeTexte_data()
{
    QTest::addColumn<Nombre>("seuilStocke");
    QTest::addColumn<Nombre>("seuilEnregistre");
    QTest::addColumn<int>("entrees");
    QTest::newRow("mêmes valeurs") << Nombre(150) << Nombre(150) << 0;
    QTest::newRow("150.0 puis 150") << Nombre(150.0) << Nombre(150) << 1;
    QTest::newRow("seuil changé") << Nombre(150) << Nombre(200) << 1;
}

void TestSessionCaisseRepository::journalSelonLeTexte()
{
    QFETCH(Nombre, seuilStocke);
    QFETCH(Nombre, seuilEnregistre);
    QFETCH(int, entrees);
    const QString id = semerBoutique();
    // The before-values as the screen holds them: the map of the stored setting, key for key.
    const AppConfigCaisse avant = configCaisse("libre", std::nullopt, seuilStocke);
    attendre(m_repo->definirModeCaisse(id, m_uid, "Awa", avant, Carte{}));
    const Carte stockee =
        m_session->lireStocke(QStringLiteral("boutiques/") + id)->valeur("config_caisse").carte();
    const QList<DocumentStocke> premieres = descendants(id, "journal_activite");

    attendre(m_repo->definirModeCaisse(id, m_uid, "Awa", configCaisse("libre", Nombre(5), seuilEnregistre),
                                       stockee));
    QCOMPARE(descendants(id, "journal_activite").size(), premieres.size() + entrees);
    const Carte boutique = m_session->lireStocke(QStringLiteral("boutiques/") + id).value();
    QCOMPARE(boutique.valeur("config_caisse")["seuil_ecart_commentaire"], seuilEnregistre.versValeur());
}

void TestSessionCaisseRepository::boutiqueAbsenteNEcritRien()
{
    const QString absente = QStringLiteral("absente-%1").arg(++m_numero);
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud, attendre(m_repo->definirModeCaisse(absente, m_uid, "Awa", AppConfigCaisse{}, Carte{})));
    QVERIFY(descendants(absente, "journal_activite").isEmpty());
    QVERIFY(!m_session->lireStocke(QStringLiteral("boutiques/") + absente));
}

void TestSessionCaisseRepository::rdvStrategieEtIdentification()
{
    const QString id = semerBoutique(
        {{"config_rdv_en_ligne",
          Carte{{"horaires", Carte{{"horaires_par_jour", Carte{{"lundi", Carte{{"ferme", true}}}}}}}}}});
    AppConfigRdvEnLigne rdv;
    rdv.delaiAnnulationClientHeures = Nombre(48);
    attendre(m_repo->definirConfigRdvEnLigne("Awa", m_uid, id, rdv, Carte{}));
    const Carte boutique = m_session->lireStocke(QStringLiteral("boutiques/") + id).value();
    const Carte config = boutique.valeur("config_rdv_en_ligne").carte();
    QCOMPARE(config.cles(),
             (QStringList{"choix_employe_client", "visibilite_creneaux", "validation_creneau_obligatoire",
                          "delai_annulation_client_heures", "horaires"}));
    QCOMPARE(config.valeur("horaires")["horaires_par_jour"], Valeur(Carte{}));
    QCOMPARE(config.valeur("delai_annulation_client_heures"), Valeur(48));
    QCOMPARE(descendants(id, "journal_activite").size(), 1);
    QCOMPARE(descendants(id, "journal_activite").first().champs.valeur("type_action"),
             Valeur("modification_parametres_rdv_en_ligne"));

    attendre(m_repo->definirStrategieStockSortie(m_uid, id, "lifo"));
    attendre(m_repo->definirConfigIdentificationClient(m_uid, id, false, true, true));
    const Carte apres = m_session->lireStocke(QStringLiteral("boutiques/") + id).value();
    QCOMPARE(apres.valeur("config_stock_sortie"), Valeur(Carte{{"strategie", "lifo"}}));
    QCOMPARE(apres.valeur("config_identification_client"),
             Valeur(Carte{{"telephone_active", false}, {"qr_actif", true}, {"carte_active", true}}));
    QCOMPARE(apres.valeur("auteur_id"), Valeur(m_uid));
    QCOMPARE(descendants(id, "journal_activite").size(), 1);
}

void TestSessionCaisseRepository::fluxDeChaqueInstantane()
{
    const QString id = semerBoutique();
    QList<QString> recus;
    QList<bool> confirmeeALaReception;
    bool confirmee = false;
    const Abonnement abonnement =
        m_repo->ecouterConfigStockSortie(id).ecouter([&](const AppConfigStockSortie& c) {
            recus.append(c.strategie);
            confirmeeALaReception.append(confirmee);
        });
    QTRY_COMPARE(recus.size(), 1);

    // Another field of the shop document: the unchanged record again.
    m_session->semer(
        QStringLiteral("boutiques/") + id,
        Carte{{"nom_enc", "Autre nom"}, {"proprietaire_uid", m_uid}, {"membres_ids", Liste{m_uid}}});
    QTRY_COMPARE(recus.size(), 2);
    QCOMPARE(recus.last(), QStringLiteral("fefo"));

    // This device's write shows before the backend has confirmed it.
    auto ecrire = [](SessionCaisseRepository* repo, QString uid, QString boutique,
                     bool* fin) -> QCoro::Task<> {
        co_await repo->definirStrategieStockSortie(uid, boutique, QStringLiteral("manuel"));
        *fin = true;
    };
    attendre(ecrire(m_repo.get(), m_uid, id, &confirmee));
    const qsizetype indice = recus.indexOf(QStringLiteral("manuel"));
    QVERIFY(indice > 0);
    QVERIFY(!confirmeeALaReception.at(indice));
}

void TestSessionCaisseRepository::facturationEtImpression()
{
    const QString id = semerBoutique({{"infos_facturation", Carte{{"couleur_documents", "#166534"},
                                                                  {"cachet_url", "http://c"},
                                                                  {"afficher_cachet", true},
                                                                  {"siret_nui", "X1"}}},
                                      {"config_impression", Carte{{"type_imprimante", "a4_ordinaire"}}}});
    const AppInfosFacturation lues = premiereValeur(m_repo->ecouterInfosFacturation(id));
    QCOMPARE(lues.couleurDocumentsArgb(), 0xFF166534u);
    QVERIFY(lues.cachetAffichable());
    QCOMPARE(premiereValeur(m_repo->ecouterConfigImpression(id)).typeImprimante,
             QStringLiteral("a4_ordinaire"));

    AppInfosFacturation sans;
    sans.slogan = QStringLiteral("Frais");
    attendre(m_repo->definirInfosFacturation(m_uid, id, sans));
    attendre(m_repo->definirConfigImpression(m_uid, id, "facture", "thermique_80"));
    const Carte boutique = m_session->lireStocke(QStringLiteral("boutiques/") + id).value();
    const Carte infos = boutique.valeur("infos_facturation").carte();
    for (const char* cle : {"couleur_documents", "cachet_url", "afficher_cachet"})
        QVERIFY2(!infos.contient(cle), cle);
    QVERIFY(infos.contient("siret_nui") && infos.valeur("siret_nui").estNul());
    QCOMPARE(infos.valeur("slogan"), Valeur("Frais"));
    QCOMPARE(boutique.valeur("config_impression"),
             Valeur(Carte{{"type_imprimante", "thermique_80"},
                          {"document_par_defaut", "facture"},
                          {"imprimante_thermique_id", nullptr},
                          {"imprimante_thermique_nom", nullptr},
                          {"imprimante_thermique_connexion", nullptr}}));
    QCOMPARE(boutique.valeur("auteur_id"), Valeur(m_uid));
    QVERIFY(boutique.valeur("modif_timestamp").estHorodatage());
}

void TestSessionCaisseRepository::ouvertureEtSecondeOuverture()
{
    const QString id = semerBoutique();
    QVERIFY(!sessionOuverte(id));
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, Nombre(10000)));
    const QList<DocumentStocke> sessions = descendants(id, "sessions_caisse");
    QCOMPARE(sessions.size(), 1);
    const Carte& s = sessions.first().champs;
    // The server times are filled in by the backend after the written fields.
    QStringList ordre = s.cles();
    ordre.removeAll("date_ouverture");
    ordre.removeAll("modif_timestamp");
    QCOMPARE(ordre, (QStringList{"employe_id", "date_cloture", "statut", "fond_ouverture_enc",
                                 "fond_cloture_compte_enc", "ecart_caisse_enc", "total_ventes_enc",
                                 "nb_ventes", "appareil_id", "auteur_id"}));
    QCOMPARE(s.taille(), 12);
    QVERIFY(s.valeur("date_cloture").estNul());
    QCOMPARE(s.valeur("statut"), Valeur("ouverte"));
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(0));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(0));
    QVERIFY(s.valeur("date_ouverture").estHorodatage());

    const std::optional<AppSessionCaisse> ouverte = sessionOuverte(id);
    QVERIFY(ouverte);
    QCOMPARE(ouverte->fondOuvertureEnc->texte(), QStringLiteral("10000"));
    QVERIFY(ouverte->dateOuverture && ouverte->dateOuverture->timeSpec() == Qt::LocalTime);

    try {
        attendre(m_repo->ouvrirSession(m_uid, id, m_uid, std::nullopt));
        QFAIL("seconde ouverture acceptée");
    } catch (const Erreur& e) {
        QCOMPARE(e.message(), QStringLiteral("Une session est déjà ouverte pour cet employé."));
    }
    QCOMPARE(descendants(id, "sessions_caisse").size(), 1);
}

void TestSessionCaisseRepository::montantAttendu()
{
    const QString id = semerBoutique();
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, Nombre(10000)));
    const AppSessionCaisse session = *sessionOuverte(id);
    // The sale's cash-in is posted by the backend.
    m_session->semer(QStringLiteral("boutiques/%1/ventes/v1").arg(id),
                     Carte{{"statut", "validee"},
                           {"session_caisse_id", session.id},
                           {"date", Horodatage(1700000000, 0)},
                           {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 5000}},
                                               Carte{{"mode", "cb"}, {"montant", 3000}}}}});
    const QString mouvements =
        QStringLiteral("boutiques/%1/sessions_caisse/%2/mouvements_financiers/").arg(id, session.id);
    const QList<std::tuple<const char*, Valeur, const char*>> semes = {
        {"entree_tresorerie", 2000, "especes"},     {"remboursement_direct", 1000, "especes"},
        {"sortie_tresorerie", 500.0, "especes"},    {"ajustement", 700, "especes"},
        {"entree_tresorerie", Valeur(), "especes"},
    };
    int n = 0;
    for (const auto& [type, montant, mode] : semes) {
        Carte m{{"type", type}, {"mode", mode}, {"date", Horodatage(1700000100 + n, 0)}};
        if (!montant.estNul())
            m.inserer("montant_enc", montant);
        m_session->semer(mouvements + QStringLiteral("m%1").arg(++n), m);
    }
    const Montant attendu = attendre(m_repo->calculerMontantAttendu(id, session));
    QVERIFY(attendu);
    QCOMPARE(attendu->versReel(), 15500.0);

    const std::optional<AppSessionCaisse> relue = premiereValeur(m_repo->ecouterSessionParId(id, session.id));
    QCOMPARE(relue->totalVentesEnc.texte(), QStringLiteral("8000"));
    QCOMPARE(relue->nbVentes, 1);
    QVERIFY(!premiereValeur(m_repo->ecouterSessionParId(id, QStringLiteral("absente"))));

    const QList<AppMouvementFinancierSession> liste =
        premiereValeur(m_repo->ecouterMouvementsFinanciers(id, session.id));
    QCOMPARE(liste.size(), semes.size() + 2);
    QCOMPARE(liste.first().id, QStringLiteral("m5"));
    QCOMPARE(liste.first().montantEnc.texte(), QStringLiteral("0"));
}

void TestSessionCaisseRepository::reglesDesSessions()
{
    const QString id = semerBoutique();
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, std::nullopt));
    const AppSessionCaisse session = *sessionOuverte(id);
    BaseDocuments& documents = m_session->kit().documents();
    const QString chemin = QStringLiteral("boutiques/%1/sessions_caisse/").arg(id);
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud,
        attendre(documents.definir(documents.document(chemin + session.id + "/mouvements_financiers/m1"),
                                   Carte{{"type", "entree_tresorerie"}, {"montant_enc", 100}})));
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud,
        attendre(documents.mettreAJour(documents.document(chemin + session.id), Carte{{"nb_ventes", 4}})));
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud, attendre(documents.definir(documents.document(chemin + "s9"),
                                                Carte{{"employe_id", m_uid}, {"total_ventes_enc", 100}})));
    attendre(
        documents.mettreAJour(documents.document(chemin + session.id), Carte{{"commentaire_ecart", "ok"}}));
    QCOMPARE(m_session->lireStocke(chemin + session.id)->valeur("nb_ventes"), Valeur(0));
}

void TestSessionCaisseRepository::montantAttenduSansFondNeLitRien()
{
    // A shop this account may not read: any query would be refused.
    const QString autre = QStringLiteral("autre-%1").arg(++m_numero);
    m_session->semer(QStringLiteral("boutiques/") + autre,
                     Carte{{"proprietaire_uid", "quelqu-un"}, {"membres_ids", Liste{"quelqu-un"}}});
    AppSessionCaisse session;
    session.id = QStringLiteral("s1");
    QVERIFY(!attendre(m_repo->calculerMontantAttendu(autre, session)));
    session.fondOuvertureEnc = Nombre(100);
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->calculerMontantAttendu(autre, session)));
}

void TestSessionCaisseRepository::cloture_data()
{
    QTest::addColumn<Nombre>("seuil");
    QTest::addColumn<Montant>("fond");
    QTest::addColumn<Montant>("compte");
    QTest::addColumn<QString>("commentaire");
    QTest::addColumn<bool>("refusee");
    QTest::addColumn<Valeur>("ecart");
    QTest::addColumn<Valeur>("commentaireStocke");
    QTest::newRow("écart égal au seuil")
        << Nombre(500) << Montant(10000) << Montant(9500) << "" << false << Valeur(-500) << Valeur();
    QTest::newRow("au-delà sans commentaire")
        << Nombre(500) << Montant(10000) << Montant(9499) << "" << true << Valeur() << Valeur();
    QTest::newRow("au-delà, espaces seuls")
        << Nombre(500) << Montant(10000) << Montant(9499) << "   " << true << Valeur() << Valeur();
    QTest::newRow("au-delà avec commentaire")
        << Nombre(500) << Montant(10000) << Montant(9499) << " x " << false << Valeur(-501) << Valeur("x");
    QTest::newRow("seuil 0") << Nombre(0) << Montant(10000) << Montant(1) << "" << false << Valeur(-9999)
                             << Valeur();
    QTest::newRow("sans comptage") << Nombre(500) << Montant(10000) << Montant() << "" << false << Valeur()
                                   << Valeur();
    QTest::newRow("sans fond") << Nombre(500) << Montant() << Montant(3) << "" << false << Valeur()
                               << Valeur();
}

void TestSessionCaisseRepository::cloture()
{
    QFETCH(Nombre, seuil);
    QFETCH(Montant, fond);
    QFETCH(Montant, compte);
    QFETCH(QString, commentaire);
    QFETCH(bool, refusee);
    QFETCH(Valeur, ecart);
    QFETCH(Valeur, commentaireStocke);
    const QString id =
        semerBoutique({{"config_caisse", Carte{{"seuil_ecart_commentaire", seuil.versValeur()}}}});
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, fond));
    const AppSessionCaisse session = *sessionOuverte(id);
    const QString chemin = QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(id, session.id);
    const Carte avant = m_session->lireStocke(chemin).value();

    if (refusee) {
        QVERIFY_THROWS_EXCEPTION(CommentaireEcartRequisException,
                                 attendre(m_repo->cloturerSession(m_uid, id, commentaire, compte, session)));
        QCOMPARE(Valeur(m_session->lireStocke(chemin).value()), Valeur(avant));
        return;
    }
    attendre(m_repo->cloturerSession(m_uid, id, commentaire, compte, session));
    const Carte apres = m_session->lireStocke(chemin).value();
    QCOMPARE(apres.valeur("statut"), Valeur("cloturee"));
    QVERIFY(apres.valeur("date_cloture").estHorodatage());
    QCOMPARE(apres.valeur("fond_cloture_compte_enc"), compte ? compte->versValeur() : Valeur());
    QCOMPARE(apres.valeur("ecart_caisse_enc"), ecart);
    QCOMPARE(apres.contient("montant_attendu_enc"), fond && compte);
    QCOMPARE(apres.valeur("commentaire_ecart"), commentaireStocke);
    QCOMPARE(apres.contient("commentaire_ecart"), !commentaireStocke.estNul());
}

void TestSessionCaisseRepository::secondeClotureEtCourse()
{
    const QString id = semerBoutique();
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, Nombre(1000)));
    const AppSessionCaisse session = *sessionOuverte(id);
    const QString chemin = QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(id, session.id);
    attendre(m_repo->cloturerSession(m_uid, id, "", Nombre(1000), session));
    const Carte premiere = m_session->lireStocke(chemin).value();
    QVERIFY_THROWS_EXCEPTION(SessionDejaClotureeException,
                             attendre(m_repo->cloturerSession(m_uid, id, "autre", Nombre(5), session)));
    QCOMPARE(Valeur(m_session->lireStocke(chemin).value()), Valeur(premiere));

    // Two devices closing the same session at once: exactly one closing holds.
    StockageSecuriseMemoire stockage;
    const std::unique_ptr<KitCloud> autreKit = m_session->backend().nouveauKit(stockage);
    attendre(autreKit->auth().connecter(m_session->emailDe(m_uid), SessionBackend::motDePasse));
    SessionCaisseRepository autreRepo(autreKit->documents());
    attendre(m_repo->ouvrirSession(m_uid, id, m_uid, Nombre(1000)));
    const AppSessionCaisse disputee = *sessionOuverte(id);
    int reussites = 0;
    int refus = 0;
    auto cloturer = [](SessionCaisseRepository* repo, QString uid, QString boutique, Nombre compte,
                       AppSessionCaisse s, int* ok, int* ko) -> QCoro::Task<> {
        try {
            co_await repo->cloturerSession(uid, boutique, QString(), compte, s);
            ++*ok;
        } catch (const SessionDejaClotureeException&) {
            ++*ko;
        }
    };
    QCoro::Task<> a = cloturer(m_repo.get(), m_uid, id, Nombre(1000), disputee, &reussites, &refus);
    QCoro::Task<> b = cloturer(&autreRepo, m_uid, id, Nombre(900), disputee, &reussites, &refus);
    attendre(std::move(a));
    attendre(std::move(b));
    QCOMPARE(reussites, 1);
    QCOMPARE(refus, 1);
}

void TestSessionCaisseRepository::pageHistoriqueRequete()
{
    CaptureRequetes capture;
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    const QDateTime debut = QDateTime::fromString("2024-03-01T00:00:00Z", Qt::ISODate);
    const QDateTime fin = QDateTime::fromString("2024-03-31T00:00:00Z", Qt::ISODate);
    attendre(SessionCaisseRepository::lirePageSessionsClotureesRest(
        "b1", Valeur(instant("2024-03-20T10:00:00Z")), debut, QStringLiteral("u1"), fin, 50));
    attendre(SessionCaisseRepository::lirePageSessionsClotureesRest("b1", std::nullopt, debut, std::nullopt,
                                                                    fin, 50));
    ConfigurationRest::definirRacine(m_session->backend().options().urlBackend);
    QCOMPARE(capture.requetes().size(), 2);
    QVERIFY(capture.requetes()[0].ligne.contains("/documents/boutiques/b1:runQuery"));
    QCOMPARE(
        capture.requetes()[0].corps,
        R"({"structuredQuery":{"from":[{"collectionId":"sessions_caisse"}],"limit":51,"where":{"compositeFilter":{"op":"AND","filters":[)"
        R"({"fieldFilter":{"field":{"fieldPath":"statut"},"op":"EQUAL","value":{"stringValue":"cloturee"}}},)"
        R"({"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":"u1"}}},)"
        R"({"fieldFilter":{"field":{"fieldPath":"date_cloture"},"op":"GREATER_THAN_OR_EQUAL","value":{"timestampValue":"2024-03-01T00:00:00.000Z"}}},)"
        R"({"fieldFilter":{"field":{"fieldPath":"date_cloture"},"op":"LESS_THAN_OR_EQUAL","value":{"timestampValue":"2024-04-01T00:00:00.000Z"}}}]}},)"
        R"("orderBy":[{"field":{"fieldPath":"date_cloture"},"direction":"DESCENDING"}],)"
        R"("startAt":{"values":[{"timestampValue":"2024-03-20T10:00:00.000Z"}],"before":false}}})");
    QVERIFY(!capture.requetes()[1].corps.contains("employe_id"));
    QVERIFY(!capture.requetes()[1].corps.contains("startAt"));
}

void TestSessionCaisseRepository::pageHistoriqueBornes()
{
    const QString id = semerBoutique();
    const QString sessions = QStringLiteral("boutiques/%1/sessions_caisse/").arg(id);
    const QList<std::pair<const char*, const char*>> clotures = {
        {"dans", "2024-04-01T00:00:00Z"},
        {"apres", "2024-04-01T00:00:01Z"},
        {"mars", "2024-03-15T12:00:00Z"},
        {"avant", "2024-02-29T23:59:59Z"},
    };
    for (const auto& [nom, date] : clotures)
        m_session->semer(sessions + nom, Carte{{"employe_id", m_uid},
                                               {"statut", "cloturee"},
                                               {"date_cloture", instant(date)},
                                               {"nb_ventes", 2}});
    m_session->semer(sessions + "ouverte", Carte{{"employe_id", m_uid},
                                                 {"statut", "ouverte"},
                                                 {"date_cloture", instant("2024-03-10T00:00:00Z")}});

    const QDateTime debut = QDateTime::fromString("2024-03-01T00:00:00Z", Qt::ISODate);
    const QDateTime fin = QDateTime::fromString("2024-03-31T00:00:00Z", Qt::ISODate);
    const PageRest<AppSessionCaisse> page = attendre(
        SessionCaisseRepository::lirePageSessionsClotureesRest(id, std::nullopt, debut, m_uid, fin, 1));
    QCOMPARE(page.elements.size(), 1);
    QCOMPARE(page.elements.first().id, QStringLiteral("dans"));
    QCOMPARE(page.elements.first().nbVentes, 2);
    QVERIFY(page.suite);
    QCOMPARE(page.curseur, std::optional<Valeur>(Valeur(instant("2024-04-01T00:00:00Z"))));
    const PageRest<AppSessionCaisse> suite = attendre(SessionCaisseRepository::lirePageSessionsClotureesRest(
        id, page.curseur, debut, std::nullopt, fin, 5));
    QCOMPARE(suite.elements.size(), 1);
    QCOMPARE(suite.elements.first().id, QStringLiteral("mars"));
    QVERIFY(!suite.suite);

    const auto liste = SessionCaisseRepository::listeSessionsClotureesRest(id, debut, std::nullopt, fin);
    attendre(liste->actualiser());
    QCOMPARE(liste->elements()->size(), 2);
    liste->fermer();
}

QTEST_GUILESS_MAIN(TestSessionCaisseRepository)
#include "test_session_caisse_repository.moc"
