#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

QStringList noms(const SelecteurEmploye& s)
{
    QStringList n;
    for (const EntreeEmploye& e : s.entrees())
        n << e.nom;
    return n;
}

// The owner first, then the employees in the server's order (by document id).
QStringList nomsTriesApresPremier(const SelecteurEmploye& s)
{
    QStringList n = noms(s);
    if (n.size() > 1)
        std::sort(n.begin() + 1, n.end());
    return n;
}

} // namespace

// The collaborator picker on the real backend: its shared cache, the owner's name and the retry.
class TestSelecteurEmploye final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cacheParBoutiqueEtChoix();
    void proprietaireIlisibleEtSansProprietaire();
    void premierChargementHorsLigne();

private:
    std::unique_ptr<SelecteurEmploye> ouvrir(std::optional<QString> valeur = {});

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    QString m_boutique;
    QString m_proprietaire;
    std::optional<QString> m_choisi = QStringLiteral("aucun");
};

void TestSelecteurEmploye::init()
{
    AppTheme::appliquer();
    RegistreListesRest::reinitialiserTout();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestSelecteurEmploye::cleanup()
{
    m_c.reset();
    m_env.reset();
    RegistreListesRest::reinitialiserTout();
}

std::unique_ptr<SelecteurEmploye> TestSelecteurEmploye::ouvrir(std::optional<QString> valeur)
{
    auto s = std::make_unique<SelecteurEmploye>(
        *m_c, std::move(valeur), [this](const std::optional<QString>& uid) { m_choisi = uid; });
    s->show();
    return s;
}

void TestSelecteurEmploye::cacheParBoutiqueEtChoix()
{
    m_env->session().semer(QStringLiteral("utilisateurs/") + m_proprietaire,
                           Carte{{"nom", "Awa"}, {"boutiques_ids", listeTextes({m_boutique})}});
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"nom", "Bruno"}});
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e2").arg(m_boutique), Carte{});
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, m_proprietaire),
                           Carte{{"nom", "Awa"}});
    auto premier = ouvrir(QStringLiteral("e1"));
    QVERIFY(premier->enChargement());
    QTRY_VERIFY(!premier->enChargement());
    // The owner also listed among the employees appears twice.
    const QStringList attendus{QStringLiteral("Awa (propriétaire)"), QStringLiteral("Awa"),
                               QStringLiteral("Bruno"), QStringLiteral("e2")};
    QCOMPARE(nomsTriesApresPremier(*premier), attendus);
    auto* liste = premier->findChild<QComboBox*>(QStringLiteral("listeEmployes"));
    QCOMPARE(liste->itemText(0), QStringLiteral("Tous"));
    QCOMPARE(liste->currentText(), QStringLiteral("Bruno"));
    liste->setCurrentIndex(0);
    emit liste->activated(0);
    QCOMPARE(m_choisi, std::nullopt);
    const int e2 = liste->findText(QStringLiteral("e2"));
    liste->setCurrentIndex(e2);
    emit liste->activated(e2);
    QCOMPARE(m_choisi, std::optional<QString>(QStringLiteral("e2")));

    // A second picker of the shop reads nothing: a change on the server does not reach it.
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"nom", "Bruno B."}});
    auto second = ouvrir();
    QTRY_VERIFY(!second->enChargement());
    QCOMPARE(nomsTriesApresPremier(*second), attendus);
    QVERIFY(!second->findChild<QLabel*>(QStringLiteral("erreurEmployes"))->isVisible());
}

void TestSelecteurEmploye::proprietaireIlisibleEtSansProprietaire()
{
    // Signed in as an employee, who may not read the owner's user document.
    const QString employe = m_env->nouvelEmploye(m_boutique, Carte{}, QStringLiteral("Chantal"));
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    {
        auto s = ouvrir();
        QTRY_VERIFY(!s->enChargement());
        QCOMPARE(noms(*s),
                 (QStringList{QStringLiteral("Propriétaire (propriétaire)"), QStringLiteral("Chantal")}));
        QCOMPARE(s->entrees().first().id, m_proprietaire);
    }

    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.retirer(QStringLiteral("proprietaire_uid"));
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    RegistreListesRest::reinitialiserTout();
    auto s = ouvrir();
    QTRY_VERIFY(!s->enChargement());
    QCOMPARE(noms(*s), QStringList{QStringLiteral("Chantal")});
    QCOMPARE(s->entrees().first().id, employe);
}

void TestSelecteurEmploye::premierChargementHorsLigne()
{
    m_env->session().semer(QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
                           Carte{{"nom", "Bruno"}});
    // Nothing listens on port 1: the REST reads fail as without network.
    ConfigurationRest::definirRacine(QUrl(QStringLiteral("http://127.0.0.1:1")));
    auto s = ouvrir();
    QTRY_VERIFY(!s->enChargement());
    QVERIFY(s->entrees().isEmpty());
    auto* erreur = s->findChild<QLabel*>(QStringLiteral("erreurEmployes"));
    QVERIFY(erreur->isVisible());
    QVERIFY(!erreur->text().isEmpty());
    auto* reessayer = s->findChild<QPushButton*>(QStringLiteral("reessayerEmployes"));
    QVERIFY(reessayer->isVisible());
    QCOMPARE(s->findChild<QComboBox*>(QStringLiteral("listeEmployes"))->count(), 1);

    QCOMPARE(erreur->text(), QStringLiteral("Pas de connexion : impossible d'actualiser la liste."));
    ConfigurationRest::definirRacine(m_env->session().backend().options().urlBackend);
    reessayer->click();
    QTRY_VERIFY(!s->enChargement());
    QVERIFY(!erreur->isVisible());
    QCOMPARE(noms(*s).size(), 2);
}

QTEST_MAIN(TestSelecteurEmploye)
#include "test_selecteur_employe.moc"
