#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/mouvements_caisse.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

const QString projet = QStringLiteral("talvo-essai");
const QString boutique = QStringLiteral("boutiques/b1");

Ecriture definir(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

Carte session(const QString& employe, const char* statut = "ouverte")
{
    return Carte{{"employe_id", employe}, {"statut", statut}, {"total_ventes_enc", 0}, {"nb_ventes", 0}};
}

Carte paiement(const char* mode, Valeur montant)
{
    return Carte{{"mode", mode}, {"montant", montant}, {"date", Horodatage(1709287200, 0)}};
}

Carte vente(const QString& sessionId, Liste paiements, const char* statut = "validee")
{
    return Carte{{"statut", statut},
                 {"session_caisse_id", sessionId},
                 {"paiements", Valeur(std::move(paiements))},
                 {"date", Horodatage(1709280000, 0)},
                 {"auteur_id", "u1"}};
}

} // namespace

class TestDeclencheursCaisse final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void encaissementsDUneVente();
    void avoirSeulCompteLaVente();
    void venteDejaPosteeNePosteRienDePlus();
    void venteSansSessionNePosteRien();
    void remboursementDirect();
    void travailReprisApresArret();

private:
    void demarrer();
    QList<DocumentStocke> mouvements(const QString& sessionId);
    Carte lire(const QString& chemin) { return m_serveur->magasin().lire(projet, chemin).value().champs; }
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestDeclencheursCaisse::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
}

void TestDeclencheursCaisse::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

void TestDeclencheursCaisse::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

QList<DocumentStocke> TestDeclencheursCaisse::mouvements(const QString& sessionId)
{
    QList<DocumentStocke> liste;
    for (const DocumentStocke& d :
         m_serveur->magasin().descendants(projet, boutique + "/sessions_caisse/" + sessionId))
        if (d.chemin.contains("/mouvements_financiers/"))
            liste.append(d);
    return liste;
}

void TestDeclencheursCaisse::encaissementsDUneVente()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente("s1", {paiement("especes", 5000), paiement("cb", 3000),
                                                 Carte{{"mode", "mobile_money"}, {"montant", 250.5}}}));
    const QList<DocumentStocke> postes = mouvements("s1");
    QCOMPARE(postes.size(), 3);
    QStringList modes;
    for (const DocumentStocke& m : postes) {
        QCOMPARE(m.champs.valeur("type"), Valeur("encaissement_vente"));
        QCOMPARE(m.champs.valeur("reference_document_id"), Valeur("v1"));
        modes.append(m.champs.valeur("mode").versTexte());
        if (m.champs.valeur("mode") == Valeur("carte"))
            QCOMPARE(m.champs.valeur("montant_enc"), Valeur(3000));
        if (m.champs.valeur("mode") == Valeur("mobile_money")) // no date of its own: the sale's
            QCOMPARE(m.champs.valeur("date"), Valeur(Horodatage(1709280000, 0)));
        else
            QCOMPARE(m.champs.valeur("date"), Valeur(Horodatage(1709287200, 0)));
    }
    modes.sort();
    QCOMPARE(modes, (QStringList{"carte", "especes", "mobile_money"}));
    const Carte s = lire(boutique + "/sessions_caisse/s1");
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(8250.5));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(1));
}

void TestDeclencheursCaisse::avoirSeulCompteLaVente()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente("s1", {paiement("avoir", 4000)}));
    QVERIFY(mouvements("s1").isEmpty());
    const Carte s = lire(boutique + "/sessions_caisse/s1");
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(0));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(1));
}

void TestDeclencheursCaisse::venteDejaPosteeNePosteRienDePlus()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    Carte v = vente("s1", {paiement("especes", 1000)});
    ecrire(boutique + "/ventes/v1", v);
    v.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", v);
    QCOMPARE(mouvements("s1").size(), 1);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(1));

    // A sale kept in stock conflict posts when it is revalidated, once.
    ecrire(boutique + "/ventes/v2", vente("s1", {paiement("especes", 700)}, "conflit_stock"));
    QCOMPARE(mouvements("s1").size(), 1);
    ecrire(boutique + "/ventes/v2", vente("s1", {paiement("especes", 700)}));
    QCOMPARE(mouvements("s1").size(), 2);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("total_ventes_enc"), Valeur(1700));
}

void TestDeclencheursCaisse::venteSansSessionNePosteRien()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente(QString(), {paiement("especes", 1000)}));
    Carte nulle = vente("s1", {paiement("especes", 1000)});
    nulle.inserer("session_caisse_id", Valeur());
    ecrire(boutique + "/ventes/v2", nulle);
    ecrire(boutique + "/ventes/v3", vente("inconnue", {paiement("especes", 1000)}));
    QVERIFY(mouvements("s1").isEmpty());
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(0));
    QVERIFY(!m_serveur->magasin().premierDeclencheur());
}

void TestDeclencheursCaisse::remboursementDirect()
{
    ecrire(boutique + "/sessions_caisse/vieille", session("u2", "cloturee"));
    ecrire(boutique + "/sessions_caisse/s2", session("u2"));
    ecrire(boutique + "/ventes/v1", vente(QString(), {paiement("especes", 3000)}));
    Carte annulee = vente(QString(), {paiement("especes", 3000)}, "annulee");
    annulee.inserer("auteur_id", "u2");
    annulee.inserer("remboursement", Carte{{"type", "direct"}, {"montant_enc", 3000}, {"avoir_id", nullptr}});
    ecrire(boutique + "/ventes/v1", annulee);
    const QList<DocumentStocke> postes = mouvements("s2");
    QCOMPARE(postes.size(), 1);
    QCOMPARE(postes.first().champs.valeur("type"), Valeur("remboursement_direct"));
    QCOMPARE(postes.first().champs.valeur("mode"), Valeur("especes"));
    QCOMPARE(postes.first().champs.valeur("montant_enc"), Valeur(3000));
    QVERIFY(postes.first().champs.valeur("date").estHorodatage());
    QVERIFY(mouvements("vieille").isEmpty());

    // Cancelled by a user without an open session, or refunded by credit note: nothing.
    ecrire(boutique + "/ventes/v2", vente(QString(), {paiement("especes", 100)}));
    annulee.inserer("auteur_id", "u3");
    ecrire(boutique + "/ventes/v2", annulee);
    ecrire(boutique + "/ventes/v3", vente(QString(), {paiement("especes", 100)}));
    annulee.inserer("auteur_id", "u2");
    annulee.inserer("remboursement", Carte{{"type", "avoir"}, {"montant_enc", 100}, {"avoir_id", "a1"}});
    ecrire(boutique + "/ventes/v3", annulee);
    QCOMPARE(mouvements("s2").size(), 1);
}

void TestDeclencheursCaisse::travailReprisApresArret()
{
    m_serveur.reset();
    {
        // The store alone, as the backend leaves it when stopped after a sale's commit and before its
        // posting: the work is in the outbox, nothing is posted.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        magasin.definirSelecteurDeclencheurs(declencheurCaisseDesVentes().concerne);
        magasin.valider(projet, {definir(boutique + "/sessions_caisse/s1", session("u1")),
                                 definir(boutique + "/ventes/v1", vente("s1", {paiement("especes", 900)}))});
        QVERIFY(magasin.premierDeclencheur());
    }
    demarrer();
    QCOMPARE(mouvements("s1").size(), 1);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(1));
    QVERIFY(!m_serveur->magasin().premierDeclencheur());

    m_serveur.reset();
    demarrer();
    QCOMPARE(mouvements("s1").size(), 1);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("total_ventes_enc"), Valeur(900));
}

QTEST_GUILESS_MAIN(TestDeclencheursCaisse)
#include "test_declencheurs_caisse.moc"
