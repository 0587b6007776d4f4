/*
 * Checks the console that links client files to client accounts, through one long scenario: a
 * refused search, a search by name, one by phone, then a link and its removal. The set-up signs in
 * an account with the admin_delegue claim, makes it the source of the REST token, and writes two
 * files and one account to the server. The screen stays open from start to finish, so each step
 * begins from the results left by the one before.
 */
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/presentation/screens/clients/admin_liaison_clients_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/stockage_securise.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

// The administrators' linking console over the real backend, as a delegated administrator.
class TestLiaisonClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rechercheLiaisonEtDeliaison();

private:
    // Runs a whole search, from typing to the end of the wait, and checks that the controls are
    // locked meanwhile.
    void rechercher(const QString& terme);
    // Texts of the labels with that name which are shown in the screen.
    QStringList textes(const QString& nom) const;

    std::unique_ptr<EnvironnementSync> m_env;
    // Declared before m_admin, whose kit uses it, so it is destroyed after it.
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_admin;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<AdminLiaisonClientsScreen> m_ecran;
};

void TestLiaisonClients::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
    m_admin = m_env->backend().nouveauKit(m_stockage);
    const QString email = QStringLiteral("admin.liaison@essai.fr");
    const QString uid = attendre(m_admin->auth().inscrire(email, QStringLiteral("secret1"))).uid;
    m_env->backend().definirRevendications(uid, Carte{{QStringLiteral("admin_delegue"), true}});
    // Signing out and in again gives a session that starts after the claim was set; the one opened
    // by the sign-up began without it.
    attendre(m_admin->auth().deconnecter());
    attendre(m_admin->auth().connecter(email, QStringLiteral("secret1")));
    KitCloud* kit = m_admin.get();
    // The source keeps a plain pointer to the kit, so m_admin must stay alive for as long as REST
    // calls can ask for a token.
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
    // The phone has a plus sign here and none in the account c1, so a search for 699112233 has to
    // find both by a part of the number.
    m_env->ecrireSurServeur(QStringLiteral("boutiques/b1/clients/k1"),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                  {QStringLiteral("prenom"), QStringLiteral("Awa")},
                                  {QStringLiteral("telephone"), QStringLiteral("+237699112233")}});
    // No phone, to show how the console fills the gap.
    m_env->ecrireSurServeur(QStringLiteral("boutiques/b1/clients/k2"),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
                                  {QStringLiteral("prenom"), QStringLiteral("Paul")}});
    m_env->ecrireSurServeur(QStringLiteral("comptes_clients/c1"),
                            Carte{{QStringLiteral("telephone"), QStringLiteral("237699112233")},
                                  {QStringLiteral("fiches_liees"), Liste{}}});
    m_conteneur = m_env->nouveauConteneur();
    m_ecran = std::make_unique<AdminLiaisonClientsScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// The screen goes before the container it was built on, and both before REST is set up again,
// while m_admin still exists.
void TestLiaisonClients::cleanupTestCase()
{
    m_ecran.reset();
    m_conteneur.reset();
    m_env->activerRest();
}

void TestLiaisonClients::rechercher(const QString& terme)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(QStringLiteral("champRecherche"))->saisie();
    saisie->clear();
    saisirTexte(saisie, terme);
    auto* bouton = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonRechercher"));
    bouton->click();
    // While it runs, no second search and no row action can start.
    if (m_ecran->occupe()) {
        QVERIFY(!saisie->isEnabled() && !bouton->isEnabled());
        // Hidden buttons are left out; those on display must all be disabled.
        for (QPushButton* action : m_ecran->findChildren<QPushButton*>())
            QVERIFY(!action->isVisibleTo(m_ecran.get()) || !action->isEnabled());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_ecran->occupe(), 15000);
    QVERIFY(saisie->isEnabled() && bouton->isEnabled());
}

QStringList TestLiaisonClients::textes(const QString& nom) const
{
    QStringList t;
    // Labels from earlier results may still exist as hidden children, so only the visible ones
    // count.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisibleTo(m_ecran.get()))
            t.append(l->text());
    return t;
}

void TestLiaisonClients::rechercheLiaisonEtDeliaison()
{
    // One character is below the minimum of two, so the error shows without any result from the
    // server.
    rechercher(QStringLiteral("a"));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
             QStringLiteral("Saisissez au moins 2 caractères."));

    // Files without accounts: no accounts section, the missing-account message, "—" for no phone.
    rechercher(QStringLiteral("ndiaye"));
    QTRY_COMPARE(textes(QStringLiteral("etatFiche")),
                 (QStringList{QStringLiteral("Non lié"), QStringLiteral("Non lié")}));
    QVERIFY(textes(QStringLiteral("titreComptes")).isEmpty());
    QStringList telephones = textes(QStringLiteral("telephoneFiche"));
    telephones.sort();
    QCOMPARE(telephones,
             (QStringList{QStringLiteral("+237699112233 — boutique b1"), QStringLiteral("— — boutique b1")}));
    // Two rows have this button and the first one found is pressed; with no account in the
    // results, either gives the same message.
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonLier"))->click();
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
             QStringLiteral(
                 "Aucun compte trouvé dans les résultats de recherche pour lier cette fiche. Recherchez par "
                 "le téléphone du compte cible."));

    // By phone: the file and the account; "Lier" forces the link, a new search shows it.
    rechercher(QStringLiteral("699112233"));
    QTRY_COMPARE(textes(QStringLiteral("etatFiche")), QStringList{QStringLiteral("Non lié")});
    QCOMPARE(textes(QStringLiteral("uidCompte")), QStringList{QStringLiteral("c1")});
    QCOMPARE(textes(QStringLiteral("detailCompte")),
             QStringList{QStringLiteral("237699112233 — 0 fiche(s) liée(s)")});
    // The accounts come before the files.
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("titreComptes"))->y() <
            m_ecran->findChild<QLabel*>(QStringLiteral("titreFiches"))->y());
    capturerEcran(m_ecran.get(), QStringLiteral("liaison_clients"));
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonLier"))->click();
    QDialog* dialogue = nullptr;
    // The assignment inside the check is repeated at each try, so the pointer is set as soon as
    // the dialog exists.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueLiaison"))));
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Lier \"Ndiaye\" manuellement"));
    // The only account found is already selected, so the test can confirm at once.
    QCOMPARE(dialogue->findChild<QComboBox*>(QStringLiteral("choixCompte"))->currentText(),
             QStringLiteral("c1 (237699112233)"));
    dialogue->findChild<PrimaryButton*>(QStringLiteral("valider"))->click();
    // If the link never shows, the failure prints the screen's own error text.
    QTRY_VERIFY2(textes(QStringLiteral("etatFiche")) == QStringList{QStringLiteral("Lié à c1")},
                 qPrintable(m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text()));
    QCOMPARE(m_ecran->window()->findChild<BarreMessage*>()->findChild<QLabel*>()->text(),
             QStringLiteral("Fiche liée."));

    // Plans the answer before the click, as unlinking asks for a confirmation. The row then
    // returns to its first state without a new search by the test.
    prevoirReponseConfirmation(true);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonDelier"))->click();
    QTRY_COMPARE(textes(QStringLiteral("etatFiche")), QStringList{QStringLiteral("Non lié")});
}

QTEST_MAIN(TestLiaisonClients)
#include "test_liaison_clients.moc"
