/*
 * Runs RdvRepository against the test backend and checks mostly what the backend then holds, not
 * only what the calls return. One environment serves the whole class, while init() gives each test
 * a new owner and shop, a new container, the fixed clock and the fixed device id. A test seeds
 * documents with semer, acts through depot(), then reads the stored document back with lireStocke.
 * Live lists and connectivity change asynchronously, so those checks wait with QTRY_VERIFY. Two
 * tests build a second repository on the kit from autreAppareil(), one to count requests, the
 * other to compete for the same sale.
 */
#include <functional>

#include <QRegularExpression>
#include <QTest>

#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// The first eight characters come back in the temporary id of an offline booking, LOCAL-7d3e9a10-
// and digits, so a change here also changes the pattern in creationHorsLigne().
const QString appareil = QStringLiteral("7d3e9a10-2222-4333-8444-555566667777");
// Local time. It is what the fixed clock gives, and in lecture() the date an appointment falls
// back on when its own is missing or unreadable.
const QDateTime maintenant(QDate(2025, 3, 9), QTime(8, 5));

// The message of the task's failure; empty when it succeeds.
template <typename T> QString echec(QCoro::Task<T> tache)
{
    try {
        // The task's failure is taken as a value, then thrown again here so that the catch below
        // can read its message.
        relancer(QCoro::waitFor(erreurDe(std::move(tache))));
    } catch (const Erreur& e) {
        // Only Erreur becomes a message: an exception of another type leaves the function, and so
        // cannot pass for an expected refusal.
        return e.message();
    }
    return {};
}

// A line counts as a package through nombre_seances. Without consommees the key is left out rather
// than set to zero, the state of a line not yet used; soldes() shows that it then counts as zero.
Valeur ligneForfait(int seances, std::optional<int> consommees = std::nullopt)
{
    Carte ligne{{"article_id", "forfait-soin"}, {"nom_article", "Soin x5"}, {"nombre_seances", seances}};
    if (consommees)
        ligne.inserer("quantite_consommee", *consommees);
    return ligne;
}

// The day is one of January 2025 and decides the sale's place in listeForfaits(). contient_forfait
// is true whatever the lines hold, which lets that test reach the limit with sales that have no
// package line.
Carte vente(Liste lignes, int jour = 1)
{
    return Carte{{"contient_forfait", true},
                 {"statut", "validee"},
                 {"client_id", "c1"},
                 {"date", Horodatage::depuisQDateTime(QDateTime(QDate(2025, 1, jour), QTime(9, 0)))},
                 {"lignes", std::move(lignes)}};
}

// ligne is the position in the sale's lignes, from zero. The status decides whether the
// appointment holds a session back. There is no date_heure, so a reader of these documents must
// cope with its absence.
Carte rdvForfait(const QString& venteId, qint64 ligne, const QString& statut)
{
    return Carte{{"service_id", "s1"},
                 {"vente_prepayee_id", venteId},
                 {"ligne_vente_prepayee_id", ligne},
                 {"statut", statut}};
}

} // namespace

// Appointments: the record, the direct writes, the offline booking and its replay, the prepaid packages
// and their close, on the real backend.
class TestRdvRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lecture();
    void ecritures();
    void creationHorsLigne();
    void soldes();
    void listeForfaits();
    void cloture();
    void cloturesSimultanees();

private:
    // Read from the container at each call, so a test gets the repository of the container that
    // init() has just built; a reference kept from one test to the next would dangle.
    RdvRepository& depot() { return *m_conteneur->lire(rdvRepositoryProvider); }
    // chemin("rdv/a") gives boutiques/, the id of the current shop, then /rdv/a. As the shop
    // changes in init(), documents seeded by one test are out of the next one's sight.
    QString chemin(const QString& sous) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, sous);
    }
    // A second device signed in as the same owner.
    std::unique_ptr<KitCloud> autreAppareil(StockageSecuriseMemoire& stockage, const QUrl& url = {});

    // Declared before the container, so destroyed after it.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // The container receives its address, and the repositories built by hand take the same object,
    // so both devices of a test read the same time.
    HorlogeFixe m_horloge{maintenant};
    QString m_boutique;
    QString m_uid;
};

void TestRdvRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestRdvRepository::init()
{
    // The old container goes before another owner signs in, so nothing in it sees the user change.
    m_conteneur.reset();
    // Set again for each test: ecritures() removes the id for a moment, and a failed check there
    // would return before putting it back.
    AppareilIdService::definirPourTests(appareil);
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    // Read after the new owner is signed in; this is the uid expected in auteur_id.
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_conteneur = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
}

std::unique_ptr<KitCloud> TestRdvRepository::autreAppareil(StockageSecuriseMemoire& stockage, const QUrl& url)
{
    OptionsCloud options = m_env->session().backend().options();
    // Without a url the kit talks to the backend directly; with one, its requests go through the
    // relay at that address.
    if (!url.isEmpty())
        options.urlBackend = url;
    // The storage belongs to the caller, which declares it before the kit so that the kit is
    // destroyed first.
    auto kit = std::make_unique<KitCloud>(options, stockage, Horloge::systeme());
    attendre(kit->auth().connecter(m_env->session().emailDe(m_uid), SessionBackend::motDePasse));
    return kit;
}

void TestRdvRepository::lecture()
{
    const Horodatage instant = Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 9), QTime(14, 30)));
    // An empty document is still readable: the date comes from the third argument, and the
    // duration, status and origin have defaults.
    const AppRdv vide = AppRdv::depuisFirestore("r0", Carte{}, maintenant);
    QCOMPARE(vide.dateHeure, maintenant);
    QCOMPARE(vide.dureeMin, Nombre(30));
    QCOMPARE(vide.statut, QStringLiteral("planifie"));
    QCOMPARE(vide.origine, QStringLiteral("boutique"));
    QVERIFY(!vide.employeId && !vide.venteId && !vide.ligneVentePrepayeeId && !vide.surbooking);
    // The date is accepted in two forms, a timestamp or whole milliseconds, and both must give the
    // same local time.
    const AppRdv horodate = AppRdv::depuisFirestore("r1", Carte{{"date_heure", instant}}, maintenant);
    const AppRdv entier =
        AppRdv::depuisFirestore("r2", Carte{{"date_heure", instant.millisecondes()}}, maintenant);
    QCOMPARE(horodate.dateHeure, entier.dateHeure);
    QCOMPARE(entier.dateHeure, QDateTime(QDate(2025, 3, 9), QTime(14, 30)));
    // A date of the wrong type falls back like a missing one and does not throw, unlike the fields
    // tested at the end.
    QCOMPARE(AppRdv::depuisFirestore("r3", Carte{{"date_heure", "demain"}}, maintenant).dateHeure,
             maintenant);
    const AppRdv forfait = AppRdv::depuisFirestore(
        "r4", Carte{{"vente_prepayee_id", "v1"}, {"ligne_vente_prepayee_id", 2}, {"duree_min", 45.5}},
        maintenant);
    QCOMPARE(forfait.ligneVentePrepayeeId, std::optional<qint64>(2));
    QCOMPARE(forfait.dureeMin, Nombre(45.5));
    // These fields are strict: text for a boolean, 1.5 for a line position, a number for a
    // timestamp or for an employee id. A fraction is refused for the position but accepted for the
    // duration, as 45.5 above shows.
    for (const Carte& d : {Carte{{"surbooking", "oui"}}, Carte{{"ligne_vente_prepayee_id", 1.5}},
                           Carte{{"modif_timestamp", 12}}, Carte{{"employe_id", 4}}})
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppRdv::depuisFirestore("r", d, maintenant));
}

void TestRdvRepository::ecritures()
{
    SessionBackend& s = m_env->session();
    QList<QList<AppRdv>> listes;
    bool enErreur = false;
    // Held until the end of the test, because the first booking and the unreadable document of the
    // last step are both observed through this one listening.
    const Abonnement abonnement = depot()
                                      .ecouterRdv(m_boutique)
                                      .ecouter([&listes](const QList<AppRdv>& l) { listes.append(l); },
                                               [&enErreur](std::exception_ptr) { enErreur = true; });

    // 1969-12-31 23:59:59.9995 UTC: the milliseconds rounded toward the earlier instant.
    const QString id = attendre(depot().creerRdv(
        m_uid, m_boutique,
        {"c1", Horodatage::depuisMicrosecondes(-500), Nombre(45.5), std::nullopt, "Coupe", "s1", false}));
    const Carte stocke = s.lireStocke(chemin("rdv/") + id).value();
    // The comparison covers the exact keys and their order, so a field added to the record must be
    // added here. A plain appointment carries neither vente_prepayee_id nor
    // ligne_vente_prepayee_id.
    QCOMPARE(stocke.cles(), (QStringList{"service_id", "nom_service", "client_id", "employe_id", "date_heure",
                                         "duree_min", "statut", "rappel_config", "vente_id", "surbooking",
                                         "appareil_id", "auteur_id", "modif_timestamp"}));
    // -500 microseconds are -0.5 ms, stored as -1; cutting toward zero would have given 0.
    QCOMPARE(stocke.valeur("date_heure"), Valeur(qint64(-1)));
    QCOMPARE(stocke.valeur("duree_min"), Valeur(45.5));
    // A missing employee is stored as null and not left out; the key list above depends on it.
    QVERIFY(stocke.valeur("employe_id").estNul() && stocke.valeur("rappel_config").estNul());
    QCOMPARE(stocke.valeur("appareil_id"), Valeur(appareil));
    QTRY_VERIFY(!listes.isEmpty() && listes.last().size() == 1);
    QCOMPARE(listes.last().first().nomService, QStringLiteral("Coupe"));

    // Reads the backend again at each call, so each check sees the write just before it.
    const auto etat = [&] { return s.lireStocke(chemin("rdv/") + id).value(); };
    attendre(depot().assignerEmploye(m_uid, m_boutique, QStringLiteral("e1"), id));
    QCOMPARE(etat().valeur("employe_id"), Valeur("e1"));
    // No employee means the assignment is cleared: the key stays, with null as its value.
    attendre(depot().assignerEmploye(m_uid, m_boutique, std::nullopt, id));
    QVERIFY(etat().contient("employe_id") && etat().valeur("employe_id").estNul());
    for (const char* statut : {"confirme", "en_cours", "no_show"}) {
        attendre(depot().changerStatut(m_uid, m_boutique, statut, id));
        QCOMPARE(etat().valeur("statut"), Valeur(statut));
        // annule_par belongs to cancellation alone, so the other statuses must not bring it in.
        QVERIFY(!etat().contient("annule_par"));
    }
    // With no device id the write still goes through, stamped with a fixed replacement. The real
    // id is put back right after, since later checks expect it.
    AppareilIdService::definirPourTests(std::nullopt);
    attendre(depot().changerStatut(m_uid, m_boutique, "annule", id));
    QCOMPARE(etat().valeur("annule_par"), Valeur("boutique"));
    QCOMPARE(etat().valeur("appareil_id"), Valeur("appareil-inconnu"));
    AppareilIdService::definirPourTests(appareil);
    // Here the appointment's id comes before the last argument, whereas the two other updates take
    // it last. All are strings, so a swap would compile.
    attendre(depot().marquerRealiseAvecVente(m_uid, m_boutique, id, "v9"));
    QCOMPARE(etat().valeur("statut"), Valeur("realise"));
    QCOMPARE(etat().valeur("vente_id"), Valeur("v9"));

    // Every direct update stamps the document.
    const QList<std::function<QCoro::Task<>()>> mises{
        [&] { return depot().changerStatut(m_uid, m_boutique, "confirme", "nu"); },
        [&] { return depot().assignerEmploye(m_uid, m_boutique, QStringLiteral("e2"), "nu"); },
        [&] { return depot().marquerRealiseAvecVente(m_uid, m_boutique, "nu", "v2"); }};
    for (const auto& mise : mises) {
        // The seed holds none of the three stamps, so finding them afterwards shows that the
        // update wrote them.
        s.semer(chemin("rdv/nu"), Carte{{"statut", "planifie"}});
        attendre(mise());
        const Carte nu = s.lireStocke(chemin("rdv/nu")).value();
        QCOMPARE(nu.valeur("appareil_id"), Valeur(appareil));
        QCOMPARE(nu.valeur("auteur_id"), Valeur(m_uid));
        QVERIFY(nu.valeur("modif_timestamp").estHorodatage());
    }

    // The fixed fields stay as booked; an appointment is never deleted.
    const RefDocument document = s.kit().documents().document(chemin("rdv/") + id);
    // These two calls go to the documents directly, as the signed-in owner, so the refusal does
    // not come from the repository.
    QVERIFY(!echec(s.kit().documents().mettreAJour(document, Carte{{"surbooking", true}})).isEmpty());
    QVERIFY(!echec(s.kit().documents().supprimer(document)).isEmpty());
    QVERIFY(s.lireStocke(chemin("rdv/") + id));

    // A document of the wrong shape makes the live list fail.
    s.semer(chemin("rdv/illisible"), Carte{{"surbooking", "oui"}});
    QTRY_VERIFY(enErreur);
}

void TestRdvRepository::creationHorsLigne()
{
    SessionBackend& s = m_env->session();
    // The value is dropped: this read gets the provider built in the new container before the loss
    // of connection is signalled.
    m_conteneur->lire(estEnLigneProvider);
    s.connectivite().signaler({TypeConnexion::Aucune});
    QTRY_VERIFY(!m_conteneur->lire(estEnLigneProvider));
    const Horodatage debut = Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
    const QString id = attendre(depot().creerRdv(
        m_uid, m_boutique, {"c1", debut, Nombre(30), QStringLiteral("e1"), "Coupe", "s1", true}));
    // Offline, the caller gets a temporary id made of the start of the device id and a number. It
    // names the local row until the replay.
    QVERIFY2(QRegularExpression(QStringLiteral("^LOCAL-7d3e9a10-\\d+$")).match(id).hasMatch(),
             qPrintable(id));

    const std::shared_ptr<AppDatabase> db = m_conteneur->lire(appDatabaseProvider);
    // The query runs on the database's worker and returns each row as one text. In SQL, joining
    // with a null gives null, so this form suits only rows whose five columns are filled.
    const QStringList lignes = attendre(db->travailleur().executer<QStringList>([](ConnexionSqlite& c) {
        RequeteSqlite& r = c.requeteEnCache(QStringLiteral(
            "SELECT id || ' ' || employe_id || ' ' || date_heure || ' ' || duree_min || ' ' || statut "
            "FROM rdv_table"));
        QStringList l;
        while (r.etape())
            l.append(r.texte(0));
        return l;
    }));
    // The local table keeps the date in seconds, hence the division by 1000, and the duration as a
    // real number, hence 30.0. Comparing the whole list also proves that there is a single row.
    QCOMPARE(lignes,
             QStringList{id + QStringLiteral(" e1 %1 30.0 planifie").arg(debut.millisecondes() / 1000)});
    const auto operations = attendre(db->operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, m_uid));
    QCOMPARE(operations.size(), 1);
    QCOMPARE(operations.first().type, TypeOperationEnAttente::creationDocument);
    // The queued operation carries all that the replay needs: the target collection, the temporary
    // id and the data.
    const Carte payload = depuisJsonTexte(operations.first().payloadJson.toUtf8()).carte();
    QCOMPARE(payload.valeur("collection_cible"), Valeur("rdv"));
    QCOMPARE(payload.valeur("id_local_temporaire"), Valeur(id));
    // False means that the replay does not reuse the temporary id; the check on the replayed
    // appointment's id below relies on it.
    QCOMPARE(payload.valeur("utilise_id_predefini"), Valeur(false));
    // Milliseconds here, as in the backend, unlike the seconds of the local table.
    QCOMPARE(payload.valeur("donnees").carte().valeur("date_heure"), Valeur(debut.millisecondes()));
    QCOMPARE(payload.valeur("donnees").carte().valeur("surbooking"), Valeur(true));

    s.connectivite().signaler({TypeConnexion::Wifi});
    QTRY_VERIFY(m_conteneur->lire(estEnLigneProvider));
    // The outer optional tells whether the stream has answered, the inner one whether the
    // appointment exists. Waiting on the outer and then finding the inner empty proves an answer
    // of "none", not mere silence.
    std::optional<std::optional<AppRdv>> unique;
    const Abonnement abonnement =
        depot().ecouterRdvUnique(m_boutique, id).ecouter([&unique](const std::optional<AppRdv>& r) {
            unique = r;
        });
    QTRY_VERIFY(unique);
    QVERIFY(!*unique);

    // The queue is replayed by hand, and the appointment is looked for in the backend only after
    // this has finished.
    attendre(m_conteneur->lire(retryQueueServiceProvider)->traiterFile(m_boutique, m_uid));
    const QList<AppRdv> rejoues = attendre(depot().ecouterRdv(m_boutique).premier());
    QCOMPARE(rejoues.size(), 1);
    QVERIFY(rejoues.first().id != id && !rejoues.first().id.startsWith(QStringLiteral("LOCAL-")));
    QCOMPARE(rejoues.first().employeId, std::optional<QString>(QStringLiteral("e1")));
    QCOMPARE(rejoues.first().dateHeure, debut.versQDateTimeLocale());
    const Carte stocke = s.lireStocke(chemin("rdv/") + rejoues.first().id).value();
    // The payload waited as JSON, which has no timestamp type, yet the stored field must be a real
    // timestamp.
    QVERIFY(stocke.valeur("modif_timestamp").estHorodatage());
    QVERIFY(!s.lireStocke(chemin("rdv/") + id));
}

void TestRdvRepository::soldes()
{
    SessionBackend& s = m_env->session();
    s.semer(chemin("ventes/v1"),
            vente({ligneForfait(5), Carte{{"nom_article", "Shampooing"}}, ligneForfait(2, 2)}));
    s.semer(chemin("rdv/a"), rdvForfait("v1", 0, "planifie"));
    s.semer(chemin("rdv/b"), rdvForfait("v1", 0, "en_cours"));
    s.semer(chemin("rdv/c"), rdvForfait("v1", 0, "annule"));
    s.semer(chemin("rdv/d"), rdvForfait("v1", 0, "no_show"));
    s.semer(chemin("rdv/e"), rdvForfait("v1", 0, "realise"));
    s.semer(chemin("rdv/f"), rdvForfait("v1", 2, "confirme"));

    // 5 sessions, 0 consumed, 2 reserved: 3 left.
    QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, 0, "v1")), std::optional<Nombre>(Nombre(3)));
    // 2 sessions, 2 consumed, 1 reserved: the balance is -1 and is not raised to zero, so a caller
    // must test for zero or less.
    QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, 2, "v1")), std::optional<Nombre>(Nombre(-1)));
    for (const qint64 index : {qint64(-1), qint64(1), qint64(3)})
        QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, index, "v1")), std::nullopt);
    QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, 0, "absente")), std::nullopt);
    // Given data spares the read: a sale that does not exist is priced from them.
    QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, 0, "absente", vente({ligneForfait(4, 1)}))),
             std::optional<Nombre>(Nombre(3)));

    const Horodatage debut = Horodatage::depuisQDateTime(QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
    const SaisieRdv saisie{"c1", debut, Nombre(30), std::nullopt, "Soin", "s1", false};
    const QString id = attendre(depot().creerRdvDepuisForfait(m_uid, m_boutique, saisie, 0, "v1"));
    const Carte stocke = s.lireStocke(chemin("rdv/") + id).value();
    QCOMPARE(stocke.valeur("vente_prepayee_id"), Valeur("v1"));
    QCOMPARE(stocke.valeur("ligne_vente_prepayee_id"), Valeur(qint64(0)));
    // The booking just made reserves a session at once: 5 - 0 - 3 = 2.
    QCOMPARE(attendre(depot().calculerSoldeForfait(m_boutique, 0, "v1")), std::optional<Nombre>(Nombre(2)));

    const QString refus =
        QStringLiteral("Toutes les séances de ce forfait ont déjà été consommées ou réservées.");
    // A negative balance, a line that is no package and a missing sale all end in the same
    // message, though the last two have no balance.
    const QList<std::pair<qint64, QString>> sansSolde{{2, "v1"}, {1, "v1"}, {0, "absente"}};
    for (const auto& [index, venteId] : sansSolde)
        QCOMPARE(echec(depot().creerRdvDepuisForfait(m_uid, m_boutique, saisie, index, venteId)), refus);
    s.semer(chemin("ventes/v2"), vente({ligneForfait(1)}));
    // The only session of v2 is reserved and not consumed: 1 - 0 - 1 = 0, which is enough to
    // refuse.
    s.semer(chemin("rdv/g"), rdvForfait("v2", 0, "planifie"));
    QCOMPARE(echec(depot().creerRdvDepuisForfait(m_uid, m_boutique, saisie, 0, "v2")), refus);
    // Six appointments seeded on v1, one on v2 and one booked above make 8, so the refusals
    // created none.
    QCOMPARE(attendre(depot().ecouterRdv(m_boutique).premier()).size(), 8);
}

void TestRdvRepository::listeForfaits()
{
    SessionBackend& s = m_env->session();
    s.semer(chemin("ventes/recente"),
            vente({ligneForfait(5), Carte{{"nom_article", "Gel"}}, ligneForfait(3, 3), ligneForfait(2)}, 20));
    s.semer(chemin("ventes/ancienne"), vente({ligneForfait(4, 1)}, 10));
    Carte sansClient = vente({ligneForfait(1)}, 5);
    sansClient.retirer("client_id");
    s.semer(chemin("ventes/sans-client"), sansClient);
    // The draft has the latest date and an unused package, so it would come first if its status
    // were not looked at.
    Carte brouillon = vente({ligneForfait(5)}, 25);
    brouillon.inserer("statut", "brouillon");
    s.semer(chemin("ventes/brouillon"), brouillon);
    s.semer(chemin("rdv/a"), rdvForfait("recente", 3, "planifie"));
    s.semer(chemin("rdv/b"), rdvForfait("recente", 3, "confirme"));

    // Through a relay, to see what the listing asks of the backend.
    ProxyCoupure relais(s.backend().options().urlBackend);
    StockageSecuriseMemoire stockage;
    const std::unique_ptr<KitCloud> kit = autreAppareil(stockage, QUrl(relais.racine()));
    // The listing runs with both pointers null, so it depends only on the documents and the clock.
    RdvRepository depotRelaye(kit->documents(), nullptr, nullptr, m_horloge);
    QVERIFY(!depotRelaye.limiteForfaitsAtteinte());
    // Clears what the sign-in sent, so that the counts below concern the listing alone.
    relais.viderTrafic();
    const QList<AppLigneForfaitDisponible> lignes =
        attendre(depotRelaye.listerForfaitsDisponibles(m_boutique));
    QStringList cles;
    for (const AppLigneForfaitDisponible& l : lignes)
        cles.append(l.cle() + QLatin1Char(' ') + QString::number(l.seancesRestantes.versEntier()) +
                    QLatin1Char('/') + QString::number(l.nombreSeances.versEntier()) + QLatin1Char(' ') +
                    l.clientId.value_or("-"));
    // The key is the sale's id and the line's position, and the latest sale comes first. A sale
    // without a client stays listed.
    QCOMPARE(cles, (QStringList{"recente_0 5/5 c1", "ancienne_0 3/4 c1", "sans-client_0 1/1 -"}));
    QCOMPARE(lignes.first().nomArticle, QStringLiteral("Soin x5"));
    QCOMPARE(lignes.first().articleId, QStringLiteral("forfait-soin"));
    QVERIFY(!depotRelaye.limiteForfaitsAtteinte());
    // One sales query and one appointments query per package line; no sale read again.
    const QByteArray trafic = relais.traficRecu();
    QCOMPARE(trafic.count(":runQuery"), 1 + 5);
    QVERIFY(!trafic.contains("/ventes/"));

    // With the three validated sales above this makes 99. They count through contient_forfait even
    // though they have no package line; the draft does not count.
    for (int i = 0; i < 96; ++i)
        s.semer(chemin("ventes/autre%1").arg(i), vente({Carte{{"nom_article", "Gel"}}}, 2));
    attendre(depotRelaye.listerForfaitsDisponibles(m_boutique));
    QVERIFY(!depotRelaye.limiteForfaitsAtteinte()); // 99 package sales
    s.semer(chemin("ventes/centieme"), vente({Carte{{"nom_article", "Gel"}}}, 3));
    attendre(depotRelaye.listerForfaitsDisponibles(m_boutique));
    // The flag rises at exactly 100 sales, without needing a hundred and first, and it describes
    // the latest listing.
    QVERIFY(depotRelaye.limiteForfaitsAtteinte());
}

void TestRdvRepository::cloture()
{
    SessionBackend& s = m_env->session();
    const Carte autre{{"nom_article", "Gel"}, {"prix_unitaire_enc", 1500}};
    Carte venteInitiale = vente({ligneForfait(5), ligneForfait(2, 2), autre});
    s.semer(chemin("ventes/v1"), venteInitiale);
    for (const char* r : {"r1", "r2", "r3"})
        s.semer(chemin("rdv/") + r, rdvForfait("v1", 0, "en_cours"));

    attendre(depot().clorerRdvPrepaye(m_uid, m_boutique, 0, "r1", "v1"));
    attendre(depot().clorerRdvPrepaye(m_uid, m_boutique, 1, "r2", "v1"));
    Carte attendue = venteInitiale;
    attendue.inserer("lignes", Liste{Valeur(ligneForfait(5, 1)), Valeur(ligneForfait(2, 3)), Valeur(autre)});
    QCOMPARE(Valeur(s.lireStocke(chemin("ventes/v1")).value()), Valeur(attendue));
    const Carte rdv = s.lireStocke(chemin("rdv/r1")).value();
    QCOMPARE(rdv.valeur("statut"), Valeur("realise"));
    // Closing on a package leaves vente_id out, unlike marquerRealiseAvecVente().
    QVERIFY(!rdv.contient("vente_id"));
    QCOMPARE(rdv.valeur("auteur_id"), Valeur(m_uid));
    QVERIFY(rdv.valeur("modif_timestamp").estHorodatage());

    // Each refusal writes nothing, neither the sale nor the appointment. Kept on purpose: an appointment
    // already realised is refused, where closing it again would consume a second session.
    s.semer(chemin("rdv/fait"), rdvForfait("v1", 0, "realise"));
    // Each row gives the position, the appointment, the sale and the message. The sale has three
    // lines, so 3 is the first position past the end.
    const QList<std::tuple<qint64, QString, QString, QString>> refus{
        {3, "r3", "v1", "Ligne de vente introuvable."},
        {-1, "r3", "v1", "Ligne de vente introuvable."},
        {0, "r3", "absente", "Vente introuvable."},
        {0, "absent", "v1", "Rendez-vous introuvable."},
        {0, "r1", "v1", "Ce rendez-vous est déjà marqué réalisé."},
        {0, "fait", "v1", "Ce rendez-vous est déjà marqué réalisé."}};
    for (const auto& [index, rdvId, venteId, message] : refus)
        QCOMPARE(echec(depot().clorerRdvPrepaye(m_uid, m_boutique, index, rdvId, venteId)), message);
    QCOMPARE(Valeur(s.lireStocke(chemin("ventes/v1")).value()), Valeur(attendue));
    QCOMPARE(s.lireStocke(chemin("rdv/r3")).value().valeur("statut"), Valeur("en_cours"));
    // Refusing an unknown appointment must not create it either.
    QVERIFY(!s.lireStocke(chemin("rdv/absent")));
}

void TestRdvRepository::cloturesSimultanees()
{
    SessionBackend& s = m_env->session();
    s.semer(chemin("ventes/v1"), vente({ligneForfait(5)}));
    for (const char* r : {"r1", "r2", "r3"})
        s.semer(chemin("rdv/") + r, rdvForfait("v1", 0, "en_cours"));
    StockageSecuriseMemoire stockage;
    const std::unique_ptr<KitCloud> kit = autreAppareil(stockage);
    RdvRepository autre(kit->documents(), nullptr, nullptr, m_horloge);

    QStringList issues;
    // The lambda captures nothing and takes its strings by value: a coroutine copies its
    // parameters into its own frame, while captures would stay in the lambda object. The
    // repository and the list come as pointers and must outlive the task. Errors become texts, so
    // waiting for the task does not throw them.
    auto clore = [](RdvRepository* d, QString uid, QString boutique, QString rdvId,
                    QStringList* issues) -> QCoro::Task<> {
        try {
            co_await d->clorerRdvPrepaye(uid, boutique, 0, rdvId, QStringLiteral("v1"));
            issues->append(QStringLiteral("ok"));
        } catch (const Erreur& e) {
            issues->append(e.message());
        }
    };
    const auto consommees = [&] {
        return s.lireStocke(chemin("ventes/v1"))
            .value()
            .valeur("lignes")
            .liste()
            .front()
            .carte()
            .valeur("quantite_consommee");
    };
    // Two appointments of one line closed at once on two devices: both count.
    QCoro::Task<> a = clore(&depot(), m_uid, m_boutique, "r1", &issues);
    // A QCoro task starts as soon as it is called, so both closings are under way before the first
    // is waited for.
    QCoro::Task<> b = clore(&autre, m_uid, m_boutique, "r2", &issues);
    attendre(std::move(a));
    attendre(std::move(b));
    QCOMPARE(issues, (QStringList{"ok", "ok"}));
    // If one device overwrote the other's count, this would be 1.
    QCOMPARE(consommees(), Valeur(2));

    // The same appointment closed at once on two devices: one session only.
    issues.clear();
    QCoro::Task<> c = clore(&depot(), m_uid, m_boutique, "r3", &issues);
    QCoro::Task<> d = clore(&autre, m_uid, m_boutique, "r3", &issues);
    attendre(std::move(c));
    attendre(std::move(d));
    // Either device may win, so the results are sorted before the comparison; the refusal then
    // comes before "ok".
    issues.sort();
    QCOMPARE(issues, (QStringList{"Ce rendez-vous est déjà marqué réalisé.", "ok"}));
    // Two sessions from the first part and one for r3; counting r3 twice would give 4.
    QCOMPARE(consommees(), Valeur(3));
}

QTEST_GUILESS_MAIN(TestRdvRepository)
#include "test_rdv_repository.moc"
