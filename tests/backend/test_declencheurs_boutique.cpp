/*
 * Checks the work that the first commit of a shop sets off: one default supplier and one default
 * client under that shop, with known field values. A test gets its own data folder and a backend
 * started on it, writes straight to the store with valider(), then reads the store back. Nothing
 * waits between the two, so the tests rely on the triggered work being done when valider() or
 * demarrer() returns.
 */
#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/fiches_nouvelle_boutique.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

Carte ficheBoutique(const char* nom = "Épicerie")
{
    return Carte{{"nom", nom}, {"proprietaire_uid", "u1"}, {"membres_ids", Liste{}}};
}

} // namespace

class TestDeclencheursBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nouvelleBoutiqueRecoitSesDeuxFiches();
    void boutiqueReecriteNeRecreeRien();
    void travailReprisApresArret();

private:
    void demarrer();
    QList<DocumentStocke> fiches(const QString& boutiqueId, const QString& collection);
    void verifierUneFicheDeChaque(const QString& boutiqueId);

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestDeclencheursBoutique::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
}

// The backend goes before the folder, because its files live there.
void TestDeclencheursBoutique::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

// The new backend is built before the assignment destroys the old one, so a restart calls
// m_serveur.reset() first to keep two of them off the same folder.
void TestDeclencheursBoutique::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

QList<DocumentStocke> TestDeclencheursBoutique::fiches(const QString& boutiqueId, const QString& collection)
{
    QList<DocumentStocke> liste;
    const QString prefixe = QStringLiteral("boutiques/%1/%2/").arg(boutiqueId, collection);
    // descendants() also gives deeper documents; exactly three slashes, as in
    // "boutiques/b1/clients/c9", keeps those directly in the collection.
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, "boutiques/" + boutiqueId))
        if (d.chemin.startsWith(prefixe) && d.chemin.count('/') == 3)
            liste.append(d);
    return liste;
}

void TestDeclencheursBoutique::verifierUneFicheDeChaque(const QString& boutiqueId)
{
    QCOMPARE(fiches(boutiqueId, "fournisseurs").size(), 1);
    QCOMPARE(fiches(boutiqueId, "clients").size(), 1);
    // No work may be left waiting in the store either.
    QVERIFY(!m_serveur->magasin().premierDeclencheur());
}

void TestDeclencheursBoutique::nouvelleBoutiqueRecoitSesDeuxFiches()
{
    m_serveur->magasin().valider(projet, {definir("boutiques/b1", ficheBoutique())});
    verifierUneFicheDeChaque("b1");

    const Carte f = fiches("b1", "fournisseurs").first().champs;
    QCOMPARE(f.valeur("raison_sociale"), Valeur("Fournisseur par défaut"));
    QCOMPARE(f.valeur("statut"), Valeur("actif"));
    QCOMPARE(f.valeur("solde_dette_enc"), Valeur(0));
    // The key must be present and hold null; the first check keeps a missing field from passing
    // for a null one.
    for (const char* nul :
         {"contact", "telephone", "email", "pays", "devise", "conditions_paiement", "auteur_id"}) {
        QVERIFY2(f.contient(nul), nul);
        QVERIFY2(f.valeur(nul).estNul(), nul);
    }
    QVERIFY(f.valeur("modif_timestamp").estHorodatage());

    const Carte c = fiches("b1", "clients").first().champs;
    QCOMPARE(c.valeur("nom"), Valeur("Client Divers"));
    QCOMPARE(c.valeur("est_client_divers"), Valeur(true));
    QCOMPARE(c.valeur("statut"), Valeur("actif"));
    QVERIFY(c.contient("qr_code") && c.valeur("qr_code").estNul());
    QCOMPARE(c.valeur("solde_avoir"), Valeur(0));
    QCOMPARE(c.valeur("solde_creance_enc"), Valeur(0));
    QCOMPARE(c.valeur("niveau_fidelite"), Valeur("bronze"));
    // The client's author is the shop's proprietaire_uid, while the supplier's author is null.
    QCOMPARE(c.valeur("auteur_id"), Valeur("u1"));
    QVERIFY(c.valeur("modif_timestamp").estHorodatage());
}

void TestDeclencheursBoutique::boutiqueReecriteNeRecreeRien()
{
    m_serveur->magasin().valider(projet, {definir("boutiques/b1", ficheBoutique())});
    m_serveur->magasin().valider(projet, {definir("boutiques/b1", ficheBoutique("Épicerie du port"))});
    // Files that are not shops (a nested document, another top collection) make nothing.
    m_serveur->magasin().valider(projet, {definir("boutiques/b1/clients/c9", Carte{{"nom", "Awa"}}),
                                          definir("utilisateurs/b2", ficheBoutique())});
    QCOMPARE(fiches("b1", "fournisseurs").size(), 1);
    // The default client and c9: had the rewrite made new ones, there would be three.
    QCOMPARE(fiches("b1", "clients").size(), 2);
    QVERIFY(fiches("b2", "clients").isEmpty());
}

void TestDeclencheursBoutique::travailReprisApresArret()
{
    m_serveur.reset();
    {
        // Stopped after the shop's commit, before the files' creation.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        // A bare store has no backend to say which writes concern a trigger, so the test hands it
        // the trigger's own selector.
        magasin.definirSelecteurDeclencheurs(declencheurFichesNouvelleBoutique().concerne);
        magasin.valider(projet, {definir("boutiques/b1", ficheBoutique())});
        QVERIFY(magasin.premierDeclencheur());
    }
    demarrer();
    verifierUneFicheDeChaque("b1");
    // A second restart must find the work already consumed, and so create no second pair.
    m_serveur.reset();
    demarrer();
    verifierUneFicheDeChaque("b1");
}

QTEST_GUILESS_MAIN(TestDeclencheursBoutique)
#include "test_declencheurs_boutique.moc"
