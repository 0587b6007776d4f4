#include <QLabel>
#include <QTest>

#include "app/core/router/app_routes.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

using namespace Qt::StringLiterals;

namespace
{

struct RouteAttendue {
    QString motif;
    Portail portail;
    ArgumentsRoute arguments;
    QStringList typesExtra;
    bool drapeau;
};

using A = ArgumentsRoute;

// Every route of the application, in its order, with its gate and the way its screen takes its
// arguments. Routes not yet registered are reported, not failed.
const std::vector<RouteAttendue>& routesAttendues()
{
    static const std::vector<RouteAttendue> routes{
        {u"/login"_s, Portail::sans, A::aucun, {}, false},
        {u"/register"_s, Portail::sans, A::aucun, {}, false},
        {u"/creation-boutique"_s, Portail::sans, A::aucun, {}, false},
        {u"/boutiques/nouvelle"_s, Portail::sans, A::aucun, {}, false},
        {u"/dashboard"_s, Portail::avec, A::aucun, {}, false},
        {u"/mon-profil"_s, Portail::sans, A::aucun, {}, false},
        {u"/compte-desactive"_s, Portail::sans, A::aucun, {}, false},
        {u"/reinitialiser-boutique"_s, Portail::sans, A::aucun, {}, false},
        {u"/mentions-legales"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/devises"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/secteurs-activite"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/pays"_s, Portail::sans, A::aucun, {}, false},
        {u"/articles"_s, Portail::avec, A::aucun, {}, false},
        {u"/articles/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/articles/:articleId/edition"_s, Portail::sans, A::extra, {u"AppArticle"_s}, false},
        {u"/demo-catalogue"_s, Portail::sans, A::aucun, {}, false},
        {u"/vente/nouvelle"_s,
         Portail::avec,
         A::extraParType,
         {u"AppDevis"_s, u"AppBonCommandeClient"_s, u"AppRdv"_s},
         false},
        {u"/vente/:venteId"_s, Portail::sans, A::chemin, {}, false},
        {u"/ventes"_s, Portail::avec, A::aucun, {}, false},
        {u"/avoirs/:avoirId"_s, Portail::sans, A::chemin, {}, false},
        {u"/parametres-caisse"_s, Portail::avec, A::aucun, {}, false},
        {u"/historique-sessions-caisse"_s, Portail::sans, A::aucun, {}, false},
        {u"/sessions-caisse/:id"_s, Portail::sans, A::extra, {u"AppSessionCaisse"_s}, false},
        {u"/facturation-impression"_s, Portail::avec, A::aucun, {}, false},
        {u"/imprimante-thermique"_s, Portail::avec, A::aucun, {}, false},
        {u"/emplacements"_s, Portail::avec, A::aucun, {}, false},
        {u"/emplacements/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/emplacements/:emplacementId/edition"_s, Portail::sans, A::extra, {u"AppEmplacement"_s}, false},
        {u"/entree-rapide"_s, Portail::avec, A::aucun, {}, false},
        {u"/articles/:articleId/mouvements"_s, Portail::sans, A::extra, {u"QMap<QString, QString>"_s}, false},
        {u"/articles/:articleId/lots"_s, Portail::sans, A::extra, {u"QMap<QString, QString>"_s}, false},
        {u"/inventaires/nouveau"_s, Portail::avec, A::aucun, {}, false},
        {u"/inventaires/:inventaireId/comptage"_s, Portail::sans, A::extra, {u"QString"_s}, false},
        {u"/inventaires/:inventaireId/ecarts"_s, Portail::sans, A::extra, {u"QString"_s}, false},
        {u"/inventaires"_s, Portail::avec, A::aucun, {}, false},
        {u"/sortie-stock"_s, Portail::avec, A::aucun, {}, false},
        {u"/transfert-intra"_s, Portail::avec, A::aucun, {}, false},
        {u"/productions"_s, Portail::avec, A::aucun, {}, false},
        {u"/productions/nouvelle"_s, Portail::avec, A::aucun, {}, false},
        {u"/productions/:productionId"_s, Portail::avec, A::chemin, {}, false},
        {u"/productions/:productionId/analyse"_s, Portail::avec, A::chemin, {}, false},
        {u"/fournisseurs"_s, Portail::avec, A::aucun, {}, false},
        {u"/fournisseurs/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/fournisseurs/:fournisseurId/edition"_s, Portail::sans, A::extra, {u"AppFournisseur"_s}, false},
        {u"/bons-commande"_s, Portail::avec, A::aucun, {}, false},
        {u"/bons-commande/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/bons-commande/:bcId"_s, Portail::sans, A::extra, {u"AppBonCommande"_s}, false},
        {u"/bons-commande/:bcId/reception"_s, Portail::sans, A::extra, {u"AppBonCommande"_s}, false},
        {u"/receptions"_s, Portail::avec, A::aucun, {}, false},
        {u"/receptions/:receptionId"_s, Portail::sans, A::extra, {u"AppReception"_s}, false},
        {u"/reapprovisionnement"_s, Portail::avec, A::aucun, {}, false},
        {u"/fournisseurs/:fournisseurId/dette"_s, Portail::avec, A::chemin, {}, false},
        {u"/dettes-fournisseurs"_s, Portail::avec, A::aucun, {}, false},
        {u"/devis/nouveau"_s, Portail::avec, A::extraOuAucun, {u"AppDevis"_s}, false},
        {u"/devis"_s, Portail::avec, A::aucun, {}, false},
        {u"/devis/:devisId"_s, Portail::sans, A::chemin, {}, false},
        {u"/bons-commande-clients/nouveau"_s,
         Portail::avec,
         A::extraParType,
         {u"AppBonCommandeClient"_s, u"AppDevis"_s, u"BcPrefillDemandeCatalogue"_s},
         false},
        {u"/bons-commande-clients"_s, Portail::avec, A::aucun, {}, false},
        {u"/bons-commande-clients/:bcClientId"_s, Portail::sans, A::chemin, {}, false},
        {u"/clients/nouveau"_s, Portail::avec, A::extraParType, {u"ClientPrefillDemandeCatalogue"_s}, false},
        {u"/clients"_s, Portail::avec, A::aucun, {}, false},
        {u"/clients/:clientId"_s, Portail::avec, A::chemin, {}, false},
        {u"/client/login"_s, Portail::sans, A::aucun, {}, false},
        {u"/client/creer-compte"_s, Portail::sans, A::aucun, {}, false},
        {u"/espace-client"_s, Portail::sans, A::aucun, {}, false},
        {u"/creances"_s, Portail::avec, A::aucun, {}, false},
        {u"/creances/:clientId"_s, Portail::avec, A::chemin, {}, false},
        {u"/admin/liaison-clients"_s, Portail::sans, A::aucun, {}, false},
        {u"/agenda-boutique"_s, Portail::avec, A::aucun, {}, false},
        {u"/mon-agenda"_s, Portail::avec, A::aucun, {}, false},
        {u"/rdv/nouveau"_s,
         Portail::avec,
         A::extraParType,
         {u"QDateTime"_s, u"AppLigneForfaitDisponible"_s, u"RdvPrefillDemandeCatalogue"_s},
         false},
        {u"/indisponibilites"_s, Portail::avec, A::aucun, {}, false},
        {u"/rdv/:rdvId"_s, Portail::sans, A::chemin, {}, false},
        {u"/contrats/nouveau"_s, Portail::avec, A::extraOuAucun, {u"AppRdv"_s}, false},
        {u"/contrats"_s, Portail::avec, A::aucun, {}, false},
        {u"/contrats/:contratId"_s, Portail::sans, A::chemin, {}, false},
        {u"/top-prestations"_s, Portail::avec, A::aucun, {}, false},
        {u"/prestations"_s, Portail::avec, A::aucun, {}, false},
        {u"/prestations/:prestationId"_s, Portail::avec, A::chemin, {}, false},
        {u"/prestations/:prestationId/analyse"_s, Portail::avec, A::chemin, {}, false},
        {u"/charges"_s, Portail::avec, A::aucun, {}, false},
        {u"/charges/nouvelle"_s, Portail::avec, A::aucun, {}, false},
        {u"/charges/:chargeId"_s, Portail::avec, A::extraOuAucun, {u"AppCharge"_s}, false},
        {u"/finance"_s, Portail::avec, A::aucun, {}, false},
        {u"/finance/analyse"_s, Portail::avec, A::aucun, {}, false},
        {u"/pertes"_s, Portail::avec, A::aucun, {}, false},
        {u"/articles-dormants"_s, Portail::avec, A::aucun, {}, false},
        {u"/lots-peremption"_s, Portail::avec, A::aucun, {}, false},
        {u"/objectifs"_s, Portail::avec, A::aucun, {}, false},
        {u"/objectifs/nouveau"_s, Portail::avec, A::aucun, {}, false},
        {u"/tresorerie/nouveau"_s, Portail::avec, A::aucun, {}, false},
        {u"/tresorerie"_s, Portail::avec, A::aucun, {}, false},
        {u"/employes"_s, Portail::avec, A::aucun, {}, false},
        {u"/employes/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/employes/invitations-envoyees"_s, Portail::sans, A::aucun, {}, false},
        {u"/employes/:employeId/edition"_s, Portail::sans, A::extra, {u"AppEmploye"_s}, false},
        {u"/invitation-collaborateur/:invitationId"_s, Portail::sans, A::chemin, {}, false},
        {u"/journal-activite"_s, Portail::sans, A::aucun, {}, false},
        {u"/notifications"_s, Portail::avec, A::aucun, {}, false},
        {u"/informations"_s, Portail::sans, A::drapeau, {}, false},
        {u"/reseau/informations"_s, Portail::sans, A::drapeau, {}, true},
        {u"/centre-aide"_s, Portail::sans, A::drapeau, {}, false},
        {u"/reseau/centre-aide"_s, Portail::sans, A::drapeau, {}, true},
        {u"/admin/informations"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/centre-aide"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/forfaits"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/addons-forfait"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/assigner-forfait"_s, Portail::sans, A::aucun, {}, false},
        {u"/mon-forfait"_s, Portail::avec, A::aucun, {}, false},
        {u"/admin/recharger-credit-talvo"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/envoyer-credit-dette"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/dettes-credit-talvo"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/dettes-credit-talvo/:detteId"_s, Portail::sans, A::chemin, {}, false},
        {u"/mon-wallet-boutique"_s, Portail::avec, A::aucun, {}, false},
        {u"/reseau/mes-dettes"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/mes-dettes/:detteId"_s, Portail::sans, A::chemin, {}, false},
        {u"/reseau"_s, Portail::sans, A::aucun, {}, false},
        {u"/parrainage"_s, Portail::avec, A::aucun, {}, false},
        {u"/config-reseau"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/bareme"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/collaborateurs"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/collaborateurs/nouveau"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/collaborateurs/:collaborateurId"_s,
         Portail::sans,
         A::extraParType,
         {u"AppCollaborateurDealer"_s},
         false},
        {u"/collaborateur-dealer"_s, Portail::sans, A::aucun, {}, false},
        {u"/collaborateur-dealer/distribuer"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/candidatures-dealer"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/candidatures-dealer-reseau"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/parcours-dealer"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/dealers-valides"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/banque-questions"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/config-examen"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/validation-candidats"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/attente"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/contrat"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/preselectionne"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/examen"_s, Portail::sans, A::aucun, {}, false},
        {u"/reseau/examen/resultat"_s, Portail::sans, A::extra, {u"QMap<QString, QVariant>"_s}, false},
        {u"/admin"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/compte-administration"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/compte-supra-admin"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/toutes-les-boutiques"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/admins-delegues"_s, Portail::sans, A::aucun, {}, false},
        {u"/centre-export"_s, Portail::sans, A::aucun, {}, false},
        {u"/admin/centre-export"_s, Portail::sans, A::aucun, {}, false},
        {u"/catalogue-public"_s, Portail::avec, A::aucun, {}, false},
        {u"/commande-sur-place"_s, Portail::avec, A::aucun, {}, false},
        {u"/demandes-catalogue"_s, Portail::avec, A::aucun, {}, false},
        {u"/demandes-catalogue/:demandeId"_s, Portail::avec, A::chemin, {}, false},
    };
    return routes;
}

QString avecParametres(const QString& motif)
{
    QStringList segments = motif.split(u'/');
    for (QString& s : segments) {
        if (s.startsWith(u':')) {
            s = u"x1"_s;
        }
    }
    return segments.join(u'/');
}

struct Devis {
    QString id;
};
struct CommandeClient {
    QString id;
};
struct Rdv {
    QString id;
};

QWidget* etiquette(const QString& texte)
{
    auto* l = new QLabel(texte);
    l->setObjectName(u"ecranEssai"_s);
    return l;
}

QString ou(const auto* valeur)
{
    return valeur ? valeur->id : u"-"_s;
}

// A table built with the same helpers as the application's, over stand-in screens that name their
// arguments.
std::vector<RouteApplication> tableEssai()
{
    return {
        routeSimple(u"/dashboard"_s, Portail::avec,
                    [](Conteneur&) { return etiquette(u"tableau de bord"_s); }),
        routeParType<Devis, CommandeClient, Rdv>(
            u"/vente/nouvelle"_s, Portail::avec,
            [](Conteneur&, const Devis* d, const CommandeClient* bc, const Rdv* r) {
                return etiquette(u"vente %1 %2 %3"_s.arg(ou(d), ou(bc), ou(r)));
            }),
        routeChemin(u"/vente/:venteId"_s, Portail::sans,
                    [](Conteneur&, const EtatNavigation& e) {
                        return etiquette(u"detail %1"_s.arg(e.parametre(u"venteId"_s)));
                    }),
        routeExtra<QString>(u"/inventaires/:inventaireId/comptage"_s, Portail::sans,
                            [](Conteneur&, const QString& id) { return etiquette(u"comptage "_s + id); }),
        routeExtraOuAucun<Devis>(u"/devis/nouveau"_s, Portail::avec,
                                 [](Conteneur&, const Devis* d) { return etiquette(u"devis "_s + ou(d)); }),
        routeDrapeau(u"/informations"_s, Portail::sans, false,
                     [](Conteneur&, bool reseau) { return etiquette(u"informations %1"_s.arg(reseau)); }),
        routeDrapeau(u"/reseau/informations"_s, Portail::sans, true,
                     [](Conteneur&, bool reseau) { return etiquette(u"informations %1"_s.arg(reseau)); }),
    };
}

// What the screen shown says: the stand-in's text, or the name of the fallback page.
QString affiche(Routeur& routeur)
{
    QWidget* ecran = routeur.ecranCourant();
    if (ecran->objectName() == u"portailEssai") {
        ecran = ecran->findChild<QWidget*>(u"ecranEssai"_s);
        return u"portail: "_s + qobject_cast<QLabel*>(ecran)->text();
    }
    if (ecran->objectName() == u"cadreEmplacement") {
        return ecran->findChild<QLabel*>(u"texteCadreEmplacement"_s)->text();
    }
    if (ecran->objectName() == u"ecranEssai") {
        return qobject_cast<QLabel*>(ecran)->text();
    }
    return ecran->objectName();
}

} // namespace

Q_DECLARE_METATYPE(std::any)

class TestTableRoutes final : public QObject
{
    Q_OBJECT

private slots:
    void tableConforme();
    void navigation_data();
    void navigation();
    void pageSansRoute();
};

// Each registered route stands as listed (path, gate, arguments), in the listed order, and no
// registered pattern catches the location of another listed route.
void TestTableRoutes::tableConforme()
{
    const auto& attendues = routesAttendues();
    QCOMPARE(attendues.size(), size_t(148));
    QStringList enregistrees;
    qsizetype precedente = -1;
    for (const RouteApplication& r : tableRoutes()) {
        const auto it = std::find_if(attendues.begin(), attendues.end(),
                                     [&](const RouteAttendue& a) { return a.motif == r.motif; });
        QVERIFY2(it != attendues.end(), qPrintable(u"route inconnue : "_s + r.motif));
        QVERIFY2(it->portail == r.portail, qPrintable(u"portail de "_s + r.motif));
        QVERIFY2(it->arguments == r.arguments, qPrintable(u"arguments de "_s + r.motif));
        QCOMPARE(r.typesExtra, it->typesExtra);
        QVERIFY2(it->drapeau == r.drapeau, qPrintable(u"drapeau de "_s + r.motif));
        const qsizetype index = it - attendues.begin();
        QVERIFY2(index > precedente, qPrintable(u"ordre de "_s + r.motif));
        precedente = index;
        enregistrees << r.motif;
    }

    Conteneur conteneur;
    const std::vector<Route> routes = routesPour(conteneur);
    QStringList manquantes;
    for (const RouteAttendue& a : attendues) {
        if (auto c = trouverRoute(routes, avecParametres(a.motif))) {
            QCOMPARE(routes[size_t(c->indexRoute)].motif, a.motif);
        }
        if (!enregistrees.contains(a.motif)) {
            manquantes << a.motif;
        }
    }
    qInfo().noquote()
        << u"%1 routes sur 148 enregistrées : %2"_s.arg(enregistrees.size()).arg(enregistrees.join(u", "));
    qInfo().noquote()
        << u"Pas encore enregistrées (%1) : %2"_s.arg(manquantes.size()).arg(manquantes.join(u", "));
}

void TestTableRoutes::navigation_data()
{
    QTest::addColumn<QString>("emplacement");
    QTest::addColumn<std::any>("extra");
    QTest::addColumn<QString>("attendu");

    const std::any aucun;
    QTest::newRow("littéral avant paramètre") << u"/vente/nouvelle"_s << aucun << u"portail: vente - - -"_s;
    QTest::newRow("paramètre du chemin") << u"/vente/v42"_s << aucun << u"detail v42"_s;
    QTest::newRow("par type : devis seul")
        << u"/vente/nouvelle"_s << std::any(Devis{u"d1"_s}) << u"portail: vente d1 - -"_s;
    QTest::newRow("par type : rdv seul")
        << u"/vente/nouvelle"_s << std::any(Rdv{u"r1"_s}) << u"portail: vente - - r1"_s;
    QTest::newRow("par type : autre genre")
        << u"/vente/nouvelle"_s << std::any(42) << u"portail: vente - - -"_s;
    QTest::newRow("extra requis, identifiant du chemin ignoré")
        << u"/inventaires/autre/comptage"_s << std::any(u"inv7"_s) << u"comptage inv7"_s;
    QTest::newRow("extra requis absent") << u"/inventaires/i1/comptage"_s << aucun << u"extraManquant"_s;
    QTest::newRow("extra requis d'un autre genre")
        << u"/inventaires/i1/comptage"_s << std::any(7) << u"extraManquant"_s;
    QTest::newRow("extra ou aucun : aucun") << u"/devis/nouveau"_s << aucun << u"portail: devis -"_s;
    QTest::newRow("extra ou aucun : donné")
        << u"/devis/nouveau"_s << std::any(Devis{u"d2"_s}) << u"portail: devis d2"_s;
    QTest::newRow("extra ou aucun : autre genre")
        << u"/devis/nouveau"_s << std::any(Rdv{u"r2"_s}) << u"portail: extraManquant"_s;
    QTest::newRow("drapeau faux") << u"/informations"_s << aucun << u"informations 0"_s;
    QTest::newRow("drapeau vrai") << u"/reseau/informations"_s << aucun << u"informations 1"_s;
    QTest::newRow("portail") << u"/dashboard"_s << aucun << u"portail: tableau de bord"_s;
    QTest::newRow("aucune route") << u"/pas/encore"_s << aucun << u"/pas/encore"_s;
}

void TestTableRoutes::navigation()
{
    QFETCH(QString, emplacement);
    QFETCH(std::any, extra);
    QFETCH(QString, attendu);
    Conteneur conteneur;
    Routeur routeur(routesPour(conteneur, tableEssai()), emplacementInitialApplication);
    routeur.definirPageInconnue(cadreEmplacement);
    routeur.definirEnveloppePortail([](QWidget* ecran, const EtatNavigation&) {
        auto* portail = new QWidget;
        portail->setObjectName(u"portailEssai"_s);
        ecran->setParent(portail);
        return portail;
    });
    routeur.demarrer();
    QCOMPARE(routeur.emplacement(), u"/login"_s);
    QCOMPARE(affiche(routeur), u"/login"_s);
    routeur.go(emplacement, extra);
    if (attendu == u"portail: extraManquant") {
        QCOMPARE(routeur.ecranCourant()->objectName(), u"portailEssai"_s);
        QVERIFY(routeur.ecranCourant()->findChild<QWidget*>(u"extraManquant"_s));
        return;
    }
    QCOMPARE(affiche(routeur), attendu);
}

// A page pushed without a route keeps the location, and closing it shows the screen under it again.
void TestTableRoutes::pageSansRoute()
{
    Conteneur conteneur;
    Routeur routeur(routesPour(conteneur, tableEssai()), emplacementInitialApplication);
    routeur.go(u"/vente/v1"_s);
    QWidget* dessous = routeur.ecranCourant();
    routeur.pushPage(etiquette(u"operations en attente"_s));
    QCOMPARE(affiche(routeur), u"operations en attente"_s);
    QCOMPARE(routeur.emplacement(), u"/vente/v1"_s);
    routeur.pop();
    QCOMPARE(routeur.ecranCourant(), dessous);
    QCOMPARE(affiche(routeur), u"detail v1"_s);
}

QTEST_MAIN(TestTableRoutes)
#include "test_table_routes.moc"
