/*
 * Sends conversions of catalogue requests to a running backend over HTTP, then reads the stored
 * request back to see what each call changed. One shop, b1, is seeded before the first test and
 * lasts for the whole run, with three accounts: the owner, an employee without the right to handle
 * requests and one with it. The refusal rows run first and must leave request r1 as it was,
 * because the last test starts from that same r1 and takes it step by step to its converted state.
 * Calls go through the HTTP client, while seeding and reading reach the document store directly.
 */
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// One entry of the "elements" list of a call; the caller wraps it in Valeur to place it in a
// Liste.
Carte element(const char* type, const char* id)
{
    return Carte{{QStringLiteral("type"), QString::fromLatin1(type)},
                 {QStringLiteral("id"), QString::fromLatin1(id)}};
}
} // namespace

// convertirDemandeCatalogue over HTTP against the real backend.
class TestFonctionsDemandesCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refus_data();
    void refus();
    void relierPuisTerminer();

private:
    ReponseServices convertir(const QString& role, const Carte& arguments);
    Carte lire(const QString& chemin);
    void ecrire(const QString& chemin, const Carte& champs);

    std::unique_ptr<ClientServices> m_client;
    // Keyed by the role names used in the rows, such as "employeAvec". A session gives both the
    // uid written into documents and the token sent with calls.
    QHash<QString, SessionTest> m_sessions;
};

// The accounts come first because their uids go into the shop and employee documents written after
// them.
void TestFonctionsDemandesCatalogue::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    for (const char* role : {"proprietaire", "employeSans", "employeAvec"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@demandes.fr")));
    const QString proprietaire = m_sessions[QStringLiteral("proprietaire")].uid;
    ecrire(QStringLiteral("boutiques/b1"), {{QStringLiteral("proprietaire_uid"), proprietaire},
                                            {QStringLiteral("membres_ids"), Liste{proprietaire}}});
    // The two employees differ by this one flag, so the refusal of employeSans can be put down to
    // traiter_demandes_catalogue alone.
    for (const auto& [role, accorde] : {std::pair{"employeSans", false}, std::pair{"employeAvec", true}}) {
        const QString uid = m_sessions[QString::fromLatin1(role)].uid;
        ecrire(QStringLiteral("boutiques/b1/employes/") + uid,
               {{QStringLiteral("uid"), uid},
                {QStringLiteral("permissions"),
                 Carte{{QStringLiteral("caisse"),
                        Carte{{QStringLiteral("traiter_demandes_catalogue"), accorde}}}}}});
    }
    // Documents that a conversion may point to. Ids left out here, such as c9 and v9, serve as the
    // unknown ones in the refusal rows.
    for (const char* chemin :
         {"clients/c1", "clients/c2", "devis/d1", "bons_commande_clients/bc1", "ventes/v1"})
        ecrire(QStringLiteral("boutiques/b1/") + QString::fromLatin1(chemin), {{QStringLiteral("nom"), "x"}});
    ecrire(QStringLiteral("boutiques/b1/demandes_catalogue/recue"), {{QStringLiteral("statut"), "recue"}});
    // The status is the accepted one, so the refusal expected for this request comes from
    // anonymisee_le and not from its status.
    ecrire(QStringLiteral("boutiques/b1/demandes_catalogue/anonyme"),
           {{QStringLiteral("statut"), "acceptee"},
            {QStringLiteral("anonymisee_le"), Horodatage(1700000000, 0)}});
    // reference plays no part in a conversion; it is there to show that linking a client keeps the
    // other fields.
    ecrire(QStringLiteral("boutiques/b1/demandes_catalogue/r1"),
           {{QStringLiteral("statut"), "acceptee"}, {QStringLiteral("reference"), "CAT-1"}});
}

// Posts the call under the given role, which must be a key of m_sessions, with the arguments
// wrapped in a "data" object.
ReponseServices TestFonctionsDemandesCatalogue::convertir(const QString& role, const Carte& arguments)
{
    Carte donnees{{QStringLiteral("boutiqueId"), QStringLiteral("b1")},
                  {QStringLiteral("appareilId"), QStringLiteral("appareil-1")},
                  {QStringLiteral("terminer"), false},
                  {QStringLiteral("elements"), Liste{}}};
    // Arguments replace the defaults key by key: passing terminer as true still sends an empty
    // elements list.
    for (const auto& [cle, valeur] : arguments)
        donnees[cle] = valeur;
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/convertirDemandeCatalogue"),
                             QByteArray::fromStdString(corps.dump()),
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}});
}

// Gives an empty map when the document does not exist. The lambda fills a local that is returned
// just after, so surServeur must have run it by the time it returns.
Carte TestFonctionsDemandesCatalogue::lire(const QString& chemin)
{
    Carte champs;
    m_client->surServeur([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

// Writes straight into the store, past the HTTP function and its permission check, so that states
// such as an anonymised request can be set up.
void TestFonctionsDemandesCatalogue::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

void TestFonctionsDemandesCatalogue::refus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<Carte>("arguments");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // r1 is accepted and has no client yet, so the rows that use it are refused for the one thing
    // they get wrong.
    const Carte r1{{"demandeId", "r1"}};
    QTest::newRow("employé sans le droit")
        << "employeSans" << r1 << "PERMISSION_DENIED"
        << "Vous n'avez pas la permission de traiter les demandes du catalogue public.";
    QTest::newRow("demande inconnue") << "employeAvec" << Carte{{"demandeId", "x9"}} << "INVALID_ARGUMENT"
                                      << "Demande introuvable.";
    // Client c1 exists, so the status "recue" is what stops this call.
    QTest::newRow("demande reçue") << "employeAvec" << Carte{{"demandeId", "recue"}, {"client_id", "c1"}}
                                   << "FAILED_PRECONDITION"
                                   << "Cette demande n'est plus acceptée : rechargez-la avant de la traiter.";
    QTest::newRow("demande anonymisée")
        << "proprietaire" << Carte{{"demandeId", "anonyme"}} << "FAILED_PRECONDITION"
        << "Demande anonymisée : aucune action possible.";
    QTest::newRow("fiche inconnue") << "proprietaire" << Carte{{"demandeId", "r1"}, {"client_id", "c9"}}
                                    << "INVALID_ARGUMENT"
                                    << "Fiche client introuvable.";
    QTest::newRow("élément inconnu") << "proprietaire"
                                     << Carte{{"demandeId", "r1"},
                                              {"elements", Liste{Valeur(element("vente", "v9"))}}}
                                     << "INVALID_ARGUMENT"
                                     << "Élément introuvable.";
    // d1 exists, but under devis; an element type the function does not take gets the same answer
    // as a missing element.
    QTest::newRow("type inconnu") << "proprietaire"
                                  << Carte{{"demandeId", "r1"},
                                           {"elements", Liste{Valeur(element("avoir", "d1"))}}}
                                  << "INVALID_ARGUMENT"
                                  << "Élément introuvable.";
}

void TestFonctionsDemandesCatalogue::refus()
{
    QFETCH(QString, role);
    QFETCH(Carte, arguments);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // r1 is compared before and after each row, even when the row aims at another request.
    const Carte avant = lire(QStringLiteral("boutiques/b1/demandes_catalogue/r1"));
    const ReponseServices r = convertir(role, arguments);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    QCOMPARE(lire(QStringLiteral("boutiques/b1/demandes_catalogue/r1")), avant);
}

// A client, then elements, then the end; each call sent twice changes nothing the second time.
void TestFonctionsDemandesCatalogue::relierPuisTerminer()
{
    const QString chemin = QStringLiteral("boutiques/b1/demandes_catalogue/r1");
    const Carte relier{{"demandeId", "r1"}, {"client_id", "c1"}, {"fiche_creee", true}};
    // The employee makes the first link and the owner repeats it below. A second write would put
    // the owner's uid in auteur_id, and the comparison with relie would show it.
    QCOMPARE(convertir(QStringLiteral("employeAvec"), relier).code, 200);
    const Carte relie = lire(chemin);
    const Carte conversion = relie.valeur(QStringLiteral("conversion")).carte();
    QCOMPARE(conversion.valeur(QStringLiteral("client_id")), Valeur("c1"));
    QCOMPARE(conversion.valeur(QStringLiteral("fiche_creee")), Valeur(true));
    QCOMPARE(conversion.valeur(QStringLiteral("auteur_id")),
             Valeur(m_sessions[QStringLiteral("employeAvec")].uid));
    QVERIFY(conversion.valeur(QStringLiteral("date")).estHorodatage());
    QCOMPARE(relie.valeur(QStringLiteral("reference")), Valeur("CAT-1"));
    QCOMPARE(convertir(QStringLiteral("proprietaire"), relier).code, 200);
    QCOMPARE(lire(chemin), relie);

    // c2 exists, so the refusal comes from c1 being linked already and not from an unknown client.
    const ReponseServices autre =
        convertir(QStringLiteral("proprietaire"), {{"demandeId", "r1"}, {"client_id", "c2"}});
    QCOMPARE(autre.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(autre.message(), QStringLiteral("Une autre fiche client est déjà reliée à cette demande."));

    // article_id goes beyond the usual type and id; the stored list must give it back unchanged.
    Carte bc = element("bc_client", "bc1");
    bc.inserer(QStringLiteral("article_id"), QStringLiteral("a1"));
    const Carte attacher{{"demandeId", "r1"},
                         {"elements", Liste{Valeur(bc), Valeur(element("devis", "d1"))}}};
    // Two sends of two elements must leave two entries, not four, in the order they were sent.
    for (int fois = 0; fois < 2; ++fois)
        QCOMPARE(convertir(QStringLiteral("proprietaire"), attacher).code, 200);
    const Liste elements =
        lire(chemin).valeur(QStringLiteral("conversion")).carte().valeur(QStringLiteral("elements")).liste();
    QCOMPARE(elements, (Liste{Valeur(bc), Valeur(element("devis", "d1"))}));

    const Carte terminer{{"demandeId", "r1"}, {"terminer", true}};
    QCOMPARE(convertir(QStringLiteral("proprietaire"), terminer).code, 200);
    const Carte termine = lire(chemin);
    QCOMPARE(termine.valeur(QStringLiteral("statut")), Valeur("convertie"));
    QCOMPARE(convertir(QStringLiteral("proprietaire"), terminer).code, 200);
    // Elements attached earlier are still accepted on the converted request since they add
    // nothing: the document stays equal to termine.
    QCOMPARE(convertir(QStringLiteral("proprietaire"), attacher).code, 200);
    QCOMPARE(lire(chemin), termine);
    // Something new on a converted request is refused.
    const ReponseServices apres =
        convertir(QStringLiteral("proprietaire"),
                  {{"demandeId", "r1"}, {"elements", Liste{Valeur(element("vente", "v1"))}}});
    // v1 was seeded, so the element itself is valid and the converted status is what blocks it.
    QCOMPARE(apres.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(lire(chemin), termine);
}

QTEST_GUILESS_MAIN(TestFonctionsDemandesCatalogue)
#include "test_fonctions_demandes_catalogue.moc"
