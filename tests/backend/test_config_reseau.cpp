#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

Carte regle(const char* type, Valeur valeur)
{
    return Carte{{QStringLiteral("type"), type}, {QStringLiteral("valeur"), std::move(valeur)}};
}

// A complete global form, as the parameters screen sends it.
Carte formulaireGlobal()
{
    return Carte{{"seuilRetraitMinimum", 5000},
                 {"seuilValidationAutomatique", 20000.5},
                 {"joursActivationBoutique", 30},
                 {"commissionCreation", Carte{{"montantDealer", 5000},
                                              {"montantSuperdealer", 1000},
                                              {"montantDistributeur", 500},
                                              {"joursActiviteMinRequis", 5},
                                              {"fenetreActiviteJours", 30}}},
                 {"commissionParrainageBoutique", 2000},
                 {"fraisTransfertWallet", regle("pourcentage", 2.5)},
                 {"fraisRetraitWallet", regle("montant_fixe", 150)},
                 {"bonusConversionWalletCredit", regle("pourcentage", 10)},
                 {"commissionRechargeCredit", Carte{{"pourcentageDealer", 5},
                                                    {"pourcentageSuperdealer", 2},
                                                    {"pourcentageDistributeur", 1},
                                                    {"pourcentageParrainBoutique", 100}}}};
}

} // namespace

// definirConfigReseau and lireBaremeReseau over HTTP against the real backend: what the documents hold
// after a global or a country save, what is refused, and the scale an actor reads.
class TestConfigReseau : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void enregistrementGlobal();
    void globalRefuse_data();
    void globalRefuse();
    void enregistrementPays();
    void paysRefuse_data();
    void paysRefuse();
    void baremeDUnActeur();
    void lecturesReservees();

private:
    ReponseServices appeler(const QString& nom, const Carte& donnees, const SessionTest& session);
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);

    std::unique_ptr<ClientServices> m_client;
    QString m_projet;
    int m_projets = 0;
    SessionTest m_admin, m_dealer, m_proprietaire;
};

void TestConfigReseau::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_admin = m_client->inscrire(QStringLiteral("admin@config.fr"));
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("supra_admin"), true}});
    });
    m_admin = m_client->connecter(QStringLiteral("admin@config.fr"));
    m_dealer = m_client->inscrire(QStringLiteral("dealer@config.fr"));
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@config.fr"));
}

void TestConfigReseau::init()
{
    m_projet = QStringLiteral("config-%1").arg(++m_projets);
    ecrire(QStringLiteral("reseau/") + m_dealer.uid,
           Carte{{"uid", m_dealer.uid}, {"type", "dealer"}, {"statut", "actif"}, {"pays_code", "CM"}});
}

ReponseServices
TestConfigReseau::appeler(const QString& nom, const Carte& donnees, const SessionTest& session)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + nom,
        QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + session.jeton.toUtf8()}});
}

void TestConfigReseau::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

std::optional<Carte> TestConfigReseau::lire(const QString& chemin)
{
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(m_projet, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

// Every field under its document name, integers kept integers; the fields the form does not carry stay.
void TestConfigReseau::enregistrementGlobal()
{
    ecrire(QStringLiteral("config/reseau"),
           Carte{{"autre_reglage", "garde"}, {"commission_creation", Carte{{"note", "garde"}}}});
    ecrire(QStringLiteral("config/reseau_prive"), Carte{{"secret", 1}});
    const ReponseServices r = appeler(QStringLiteral("definirConfigReseau"), formulaireGlobal(), m_admin);
    QVERIFY2(r.code == 200, r.brut.constData());

    const Carte publique = lire(QStringLiteral("config/reseau")).value();
    QCOMPARE(
        publique.cles(),
        (QStringList{"autre_reglage", "commission_creation", "seuil_retrait_minimum_enc",
                     "commission_parrainage_boutique_enc", "frais_transfert_wallet", "frais_retrait_wallet",
                     "bonus_conversion_wallet_credit", "commission_recharge_credit", "derniere_maj"}));
    QCOMPARE(publique.valeur("seuil_retrait_minimum_enc"), Valeur(5000));
    QVERIFY(publique.valeur("seuil_retrait_minimum_enc").estEntier());
    QCOMPARE(publique.valeur("commission_creation"), Valeur(Carte{{"note", "garde"},
                                                                  {"montant_dealer_enc", 5000},
                                                                  {"montant_superdealer_enc", 1000},
                                                                  {"montant_distributeur_enc", 500}}));
    QCOMPARE(publique.valeur("frais_transfert_wallet"), Valeur(regle("pourcentage", 2.5)));
    QCOMPARE(publique.valeur("frais_retrait_wallet"), Valeur(regle("montant_fixe", 150)));
    QCOMPARE(publique.valeur("commission_recharge_credit"),
             Valeur(Carte{{"pourcentage_dealer", 5},
                          {"pourcentage_superdealer", 2},
                          {"pourcentage_distributeur", 1},
                          {"pourcentage_parrain_boutique", 100}}));
    QVERIFY(publique.valeur("derniere_maj").estHorodatage());
    QVERIFY(!publique.contient("jours_activation_boutique"));

    const Carte prive = lire(QStringLiteral("config/reseau_prive")).value();
    QCOMPARE(prive, (Carte{{"secret", 1},
                           {"seuil_validation_automatique_enc", 20000.5},
                           {"jours_activation_boutique", 30},
                           {"commission_creation",
                            Carte{{"jours_activite_min_requis", 5}, {"fenetre_activite_jours", 30}}}}));
}

void TestConfigReseau::globalRefuse_data()
{
    QTest::addColumn<QStringList>("chemin");
    QTest::addColumn<Valeur>("valeur");
    QTest::addColumn<QString>("message");
    const auto manquant = [](const char* cle) {
        return QStringLiteral("Paramètre manquant ou invalide : %1.").arg(QLatin1String(cle));
    };
    QTest::newRow("seuil absent") << QStringList{"seuilRetraitMinimum"} << Valeur()
                                  << manquant("seuilRetraitMinimum");
    QTest::newRow("seuil en texte") << QStringList{"seuilValidationAutomatique"} << Valeur("10")
                                    << manquant("seuilValidationAutomatique");
    QTest::newRow("jours en réel") << QStringList{"joursActivationBoutique"} << Valeur(30.0)
                                   << manquant("joursActivationBoutique");
    QTest::newRow("fenêtre absente") << QStringList{"commissionCreation", "fenetreActiviteJours"} << Valeur()
                                     << manquant("commissionCreation.fenetreActiviteJours");
    QTest::newRow("montant dealer négatif")
        << QStringList{"commissionCreation", "montantDealer"} << Valeur(-1)
        << QStringLiteral("Commission de création : « Montant dealer » ne peut pas être négatif.");
    QTest::newRow("frais négatifs")
        << QStringList{"fraisTransfertWallet", "valeur"} << Valeur(-0.5)
        << QStringLiteral("Frais de transfert de Ovami : « Valeur » ne peut pas être négatif.");
    QTest::newRow("retrait à 150 %")
        << QStringList{"fraisRetraitWallet"} << Valeur(regle("pourcentage", 150))
        << QStringLiteral("Frais de retrait de Ovami : un pourcentage ne peut pas dépasser 100.");
    QTest::newRow("type inconnu") << QStringList{"bonusConversionWalletCredit", "type"} << Valeur("forfait")
                                  << QStringLiteral(
                                         "Bonus de conversion Ovami → crédit Talvo : type invalide.");
    QTest::newRow("recharge 100.5") << QStringList{"commissionRechargeCredit", "pourcentageDealer"}
                                    << Valeur(100.5)
                                    << QStringLiteral("Commission de recharge de crédit Talvo : « "
                                                      "Pourcentage dealer (%) » ne peut pas dépasser 100.");
}

// The first refusal in the form's key order; nothing is written.
void TestConfigReseau::globalRefuse()
{
    QFETCH(QStringList, chemin);
    QFETCH(Valeur, valeur);
    QFETCH(QString, message);
    Carte formulaire = formulaireGlobal();
    if (valeur.estNul())
        formulaire.retirerChemin(chemin);
    else
        formulaire.definirChemin(chemin, valeur);
    const ReponseServices r = appeler(QStringLiteral("definirConfigReseau"), formulaire, m_admin);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(r.message(), message);
    QVERIFY(!lire(QStringLiteral("config/reseau")));
    QVERIFY(!lire(QStringLiteral("config/reseau_prive")));
}

// Groups sent are stored under their document field with the documents' inner keys, the private one
// apart; a null removes a group, an absent one is left alone.
void TestConfigReseau::enregistrementPays()
{
    ecrire(
        QStringLiteral("config_reseau_pays/CM"),
        Carte{{"commission_creation", Carte{{"montant_dealer_enc", 1}}}, {"seuil_retrait_minimum_enc", 700}});
    const Carte envoi{{"pays_code", "CM"},
                      {"commissionCreation", Valeur()},
                      {"fraisTransfertWallet", regle("montant_fixe", 150)},
                      {"commissionRechargeCredit", Carte{{"pourcentageDealer", 4},
                                                         {"pourcentageSuperdealer", 2.5},
                                                         {"pourcentageDistributeur", 0},
                                                         {"pourcentageParrainBoutique", 100}}},
                      {"seuilValidationAutomatique", 9000}};
    const ReponseServices r = appeler(QStringLiteral("definirConfigReseau"), envoi, m_admin);
    QVERIFY2(r.code == 200, r.brut.constData());
    Carte publique = lire(QStringLiteral("config_reseau_pays/CM")).value();
    QVERIFY(publique.valeur("derniere_maj").estHorodatage());
    publique.retirer(QStringLiteral("derniere_maj"));
    QCOMPARE(publique, (Carte{{"seuil_retrait_minimum_enc", 700},
                              {"frais_transfert_wallet", regle("montant_fixe", 150)},
                              {"commission_recharge_credit", Carte{{"pourcentage_dealer", 4},
                                                                   {"pourcentage_superdealer", 2.5},
                                                                   {"pourcentage_distributeur", 0},
                                                                   {"pourcentage_parrain_boutique", 100}}}}));
    QCOMPARE(lire(QStringLiteral("config_reseau_pays_prive/CM"))
                 .value()
                 .valeur("seuil_validation_automatique_enc"),
             Valeur(9000));
    QVERIFY(!lire(QStringLiteral("config/reseau")));
}

void TestConfigReseau::paysRefuse_data()
{
    QTest::addColumn<Carte>("envoi");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("code en minuscules")
        << Carte{{"pays_code", "cm"}, {"seuilRetraitMinimum", 1}} << QStringLiteral("INVALID_ARGUMENT")
        << QStringLiteral("Code pays invalide.");
    QTest::newRow("code de trois lettres")
        << Carte{{"pays_code", "CMR"}} << QStringLiteral("INVALID_ARGUMENT")
        << QStringLiteral("Code pays invalide.");
    QTest::newRow("seuil négatif") << Carte{{"pays_code", "CM"}, {"seuilRetraitMinimum", -1}}
                                   << QStringLiteral("INVALID_ARGUMENT")
                                   << QStringLiteral(
                                          "Seuil minimum de retrait : « Montant » ne peut pas être négatif.");
    QTest::newRow("frais à 150 %")
        << Carte{{"pays_code", "CM"}, {"fraisRetraitWallet", regle("pourcentage", 150)}}
        << QStringLiteral("INVALID_ARGUMENT")
        << QStringLiteral("Frais de retrait de Ovami : un pourcentage ne peut pas dépasser 100.");
    QTest::newRow("groupe incomplet")
        << Carte{{"pays_code", "CM"}, {"commissionCreation", Carte{{"montantDealer", 1}}}}
        << QStringLiteral("INVALID_ARGUMENT")
        << QStringLiteral("Paramètre manquant ou invalide : commissionCreation.montantSuperdealer.");
}

void TestConfigReseau::paysRefuse()
{
    QFETCH(Carte, envoi);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const ReponseServices r = appeler(QStringLiteral("definirConfigReseau"), envoi, m_admin);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    QVERIFY(!lire(QStringLiteral("config_reseau_pays/CM")));
}

// The scale is the global one the money functions apply, even with a country override of the actor's
// country; a group missing from config/reseau is unavailable.
void TestConfigReseau::baremeDUnActeur()
{
    ecrire(QStringLiteral("config_reseau_pays/CM"),
           Carte{{"commission_creation", Carte{{"montant_dealer_enc", 9999}}}});
    QVERIFY(appeler(QStringLiteral("definirConfigReseau"), formulaireGlobal(), m_admin).code == 200);
    const Horodatage maj = lire(QStringLiteral("config/reseau"))->valeur("derniere_maj").versHorodatage();
    ReponseServices r = appeler(QStringLiteral("lireBaremeReseau"), Carte(), m_dealer);
    QVERIFY2(r.code == 200, r.brut.constData());
    const JsonTest& b = r.json["result"];
    QVERIFY(b["commissionCreation"]["niveau1"] == JsonTest(5000));
    QVERIFY(b["commissionCreation"]["niveau3"] == JsonTest(500));
    QVERIFY(b["commissionRecharge"]["niveau1"] == JsonTest(5));
    QVERIFY(b["fraisTransfertOvami"]["type"] == JsonTest("pourcentage"));
    QVERIFY(b["fraisTransfertOvami"]["valeur"] == JsonTest(2.5));
    QVERIFY(b["sourcesBareme"]["commissionCreation"]["source"] == JsonTest("global"));
    QVERIFY(b["sourcesBareme"]["commissionRecharge"]["source"] == JsonTest("global"));
    QVERIFY(b["derniereMajMs"] == JsonTest(maj.millisecondes()));

    ecrire(QStringLiteral("config/reseau"),
           Carte{{"commission_creation", Carte{{"montant_dealer_enc", 100}}}});
    r = appeler(QStringLiteral("lireBaremeReseau"), Carte(), m_dealer);
    QVERIFY(r.json["result"]["sourcesBareme"]["commissionRecharge"]["source"] == JsonTest("indisponible"));
    QVERIFY(r.json["result"]["commissionRecharge"].empty());
    QVERIFY(r.json["result"]["commissionCreation"]["niveau1"] == JsonTest(100));

    r = appeler(QStringLiteral("lireBaremeReseau"), Carte(), m_proprietaire);
    QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
}

// Only administrators save or read the overrides; no client writes the network parameters itself.
void TestConfigReseau::lecturesReservees()
{
    ecrire(QStringLiteral("config_reseau_pays/CM"), Carte{{"seuil_retrait_minimum_enc", 1}});
    ecrire(QStringLiteral("config_reseau_pays_prive/CM"), Carte{{"seuil_validation_automatique_enc", 1}});
    const ReponseServices r = appeler(QStringLiteral("definirConfigReseau"), formulaireGlobal(), m_dealer);
    QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(r.message(), QStringLiteral("Action réservée aux administrateurs."));
    for (const char* chemin : {"/config_reseau_pays/CM", "/config_reseau_pays_prive/CM"}) {
        const QString suffixe = QString::fromLatin1(chemin);
        QCOMPARE(m_client->document("GET", m_projet, suffixe, m_dealer.jeton).code, 403);
        QCOMPARE(m_client->document("GET", m_projet, suffixe, m_admin.jeton).code, 200);
        const JsonTest corps = {{"fields", {{"seuil_retrait_minimum_enc", {{"integerValue", "5"}}}}}};
        QCOMPARE(m_client->document("PATCH", m_projet, suffixe, m_admin.jeton, corps).code, 403);
    }
    const JsonTest corps = {{"fields", {{"seuil_retrait_minimum_enc", {{"integerValue", "5"}}}}}};
    QCOMPARE(
        m_client->document("PATCH", m_projet, QStringLiteral("/config/reseau"), m_admin.jeton, corps).code,
        403);
}

QTEST_GUILESS_MAIN(TestConfigReseau)
#include "test_config_reseau.moc"
