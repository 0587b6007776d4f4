/*
 * Gives the account tests an in-process backend, application runs on top of it, and helpers that
 * act on widgets as a user would. The environment must exist before a run and outlive it, since it
 * installs the context through which the application finds its kit, storage and connectivity. The
 * helpers find widgets by object name. A failed check in a helper normally returns from that
 * helper only, so the calling test goes on to its next line.
 */
#include "environnement_comptes.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/sources/contexte_application.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "app/presentation/widgets/reference/catalogue_racine_field.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/saisie_clavier.h"

namespace
{

// Direct store access is scoped by this project. It has to match the one the kits use, or seeded
// documents would not be seen by the application.
const QString projet = QStringLiteral("talvo-essai");

} // namespace

// The kit is built from the backend and the storage, so both must stay declared before it in the
// class. Destruction then runs in reverse and releases the kit first.
EnvironnementComptes::EnvironnementComptes()
    : m_backend(std::make_unique<BackendTestCloud>())
    , m_kit(m_backend->nouveauKit(m_stockage))
{
    m_backend->serveur().semerReferencesSiVides(projet);
    definirContexteApplication({m_kit.get(), &m_stockage, &m_connectivite});
}

EnvironnementComptes::~EnvironnementComptes()
{
    // The context holds plain pointers to members, so it is emptied here, before those members are
    // destroyed.
    definirContexteApplication({});
}

std::optional<Carte> EnvironnementComptes::lireStocke(const QString& chemin)
{
    std::optional<Carte> champs;
    // The lambda fills a local variable by reference, so this relies on executer having run it
    // before returning. A missing document leaves the result empty.
    m_backend->serveur().executer([&](ServeurBackend& s) {
        if (auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

void EnvironnementComptes::semer(const QString& chemin, const Carte& champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = champs;
    // Commits to the server's store itself, not through the kit, so no account needs to be signed
    // in.
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

void EnvironnementComptes::effacer(const QString& chemin)
{
    Ecriture e;
    e.genre = Ecriture::Genre::Suppression;
    e.chemin = chemin;
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

QStringList EnvironnementComptes::idsDe(const QString& collection)
{
    QStringList ids;
    // The values are passed as parameters, not captured: a coroutine keeps its parameters in its
    // own frame, whereas captures live in the lambda object. The pointer to ids stays valid
    // because attendre waits for the end.
    attendre([](KitCloud& kit, QString collection, QStringList* ids) -> QCoro::Task<> {
        const InstantaneRequete r =
            co_await kit.documents().lire(RequeteCloud(kit.documents().collection(collection)));
        for (const InstantaneDocument& d : r.documents)
            ids->append(d.id());
    }(*m_kit, collection, &ids));
    return ids;
}

std::pair<QString, QString> EnvironnementComptes::nouveauCompte(const QString& motDePasse)
{
    const QString email = m_backend->nouvelEmail();
    const QString uid = attendre(m_kit->auth().inscrire(email, motDePasse)).uid;
    // Signing up leaves the new account signed in on the kit, which would make the next run start
    // with a session.
    attendre(m_kit->auth().deconnecter());
    return {email, uid};
}

void EnvironnementComptes::deconnecter()
{
    if (m_kit->auth().utilisateurActuel())
        attendre(m_kit->auth().deconnecter());
}

// The clock is overridden as the container is created, before the router or any other provider is
// read from it.
ApplicationEssai::ApplicationEssai()
    : m_conteneur(std::make_unique<Conteneur>(
          std::vector<Surcharge>{horlogeProvider.surchargerParValeur(&m_horloge)}))
    , m_routeur(m_conteneur->lire(appRouterProvider))
    , m_fenetre(std::make_unique<QWidget>())
{
    auto* disposition = new QVBoxLayout(m_fenetre.get());
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_routeur->hote());
    m_fenetre->resize(480, 860);
    // cliquerSur rejects widgets that are not visible, so the window has to be shown.
    m_fenetre->show();
    m_routeur->demarrer();
}

ApplicationEssai::~ApplicationEssai()
{
    // The local database reads this app's clock: the cache writes still running hold it, so the clock
    // must outlive them.
    std::weak_ptr<AppDatabase> database;
    // Asking first avoids creating a database during teardown when the run never used one. The
    // weak pointer then stays empty and counts as expired at once.
    if (m_conteneur->contient(appDatabaseProvider))
        database = m_conteneur->lire(appDatabaseProvider);
    // Released by hand, because the wait below must take place while m_horloge still exists.
    m_fenetre.reset();
    m_routeur.reset();
    m_conteneur.reset();
    QTRY_VERIFY(database.expired());
}

QString ApplicationEssai::emplacement() const
{
    return m_routeur->emplacement();
}

QWidget* ApplicationEssai::ecranCourant() const
{
    return m_routeur->ecranCourant();
}

void saisirDans(QWidget* racine, const QString& nomChamp, const QString& texte)
{
    auto* champ = racine->findChild<AppTextField*>(nomChamp);
    QVERIFY2(champ, qPrintable(nomChamp));
    champ->saisie()->clear();
    saisirTexte(champ->saisie(), texte);
}

void cliquerSur(QWidget* racine, const QString& nom)
{
    auto* cible = racine->findChild<QWidget*>(nom);
    QVERIFY2(cible, qPrintable(nom));
    QVERIFY2(cible->isVisible(), qPrintable(nom));
    QTest::mouseClick(cible, Qt::LeftButton);
}

void choisirSecteur(QWidget* racine, const QString& nomChamp, const QString& nomSecteur)
{
    auto* champ = racine->findChild<CatalogueRacineField*>(nomChamp);
    QVERIFY(champ);
    // The sectors arrive from the backend: open the dialog again until it offers that sector.
    QListWidgetItem* ligne = nullptr;
    QListWidget* resultats = nullptr;
    QElapsedTimer attente;
    attente.start();
    // Bounded by 10 s, so a sector that never arrives ends in the failure below rather than an
    // endless loop.
    while (!ligne && attente.elapsed() < 10000) {
        cliquerSur(champ, QStringLiteral("boite"));
        QTRY_VERIFY(champ->dialogue());
        resultats = champ->dialogue()->findChild<QListWidget*>(QStringLiteral("resultats"));
        QVERIFY(resultats);
        const QList<QListWidgetItem*> lignes = resultats->findItems(nomSecteur, Qt::MatchExactly);
        if (!lignes.isEmpty()) {
            ligne = lignes.constFirst();
        } else {
            // The old dialog must be gone before the next click, or the following round could
            // search its outdated list.
            champ->dialogue()->reject();
            QTRY_VERIFY(!champ->dialogue());
            QTest::qWait(100);
        }
    }
    QVERIFY2(ligne, qPrintable(nomSecteur));
    // A list item is not a widget, so the click goes to the viewport at the centre of the item's
    // rectangle.
    QTest::mouseClick(resultats->viewport(), Qt::LeftButton, {}, resultats->visualItemRect(ligne).center());
    QTRY_COMPARE(champ->texteAffiche(), nomSecteur);
}

QString messageBarre(QWidget* widget)
{
    // Searches the whole window, as the bar need not be a descendant of the given widget, and
    // skips hidden bars.
    for (auto* barre : widget->window()->findChildren<BarreMessage*>())
        if (barre->isVisible())
            return barre->texte();
    return QString();
}
