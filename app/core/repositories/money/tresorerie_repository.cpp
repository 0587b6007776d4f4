#include "app/core/repositories/money/tresorerie_repository.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/values/valeur.h"

TresorerieRepository::TresorerieRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<> TresorerieRepository::enregistrerMouvement(QString boutiqueId,
                                                         QString type,
                                                         QString source,
                                                         QString destination,
                                                         Nombre montant,
                                                         std::optional<QString> notes,
                                                         std::optional<QString> receptionLieeId,
                                                         std::optional<QString> motif,
                                                         AppelReessayable appel)
{
    Carte arguments{
        {QStringLiteral("boutiqueId"), boutiqueId},
        {QStringLiteral("type"), type},
        {QStringLiteral("source"), source},
        {QStringLiteral("destination"), destination},
        {QStringLiteral("montant"), montant.versValeur()},
        {QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur()},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("receptionLieeId"), receptionLieeId ? Valeur(*receptionLieeId) : Valeur()}};
    if (motif)
        arguments.inserer(QStringLiteral("motif"), *motif);
    QCoro::Task<Carte> envoi =
        appel.appeler(QStringLiteral("enregistrerMouvementTresorerie"), std::move(arguments),
                      ErreurFonctionServeur::avertissementPaiements);
    co_await std::move(envoi);
}

QCoro::Task<>
TresorerieRepository::lierSortieAReception(QString boutiqueId, QString mouvementId, QString receptionId)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("mouvementId"), mouvementId},
                    {QStringLiteral("receptionId"), receptionId}};
    QCoro::Task<Carte> appel =
        AppelFonctionServeur::appeler(QStringLiteral("lierSortieTresorerieAReception"), std::move(arguments));
    co_await std::move(appel);
}

Flux<QList<AppMouvementTresorerie>>
TresorerieRepository::ecouterSortiesNonLiees(const QString& boutiqueId) const
{
    const RequeteCloud requete =
        RequeteCloud(
            m_documents.collection(QStringLiteral("boutiques/%1/mouvements_tresorerie").arg(boutiqueId)))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("sortie")));
    return ecouterRequete<AppMouvementTresorerie>(m_documents, requete,
                                                  [](const QString& id, const Carte& donnees) {
                                                      return AppMouvementTresorerie::depuisFirestore(id,
                                                                                                     donnees);
                                                  })
        .map([](const QList<AppMouvementTresorerie>& mouvements) {
            QList<AppMouvementTresorerie> libres;
            for (const AppMouvementTresorerie& m : mouvements) {
                if (!m.receptionLieeId)
                    libres.append(m);
            }
            return libres;
        });
}

std::shared_ptr<ListeRestPaginee<AppMouvementTresorerie>>
TresorerieRepository::listeMouvementsRest(const QString& boutiqueId)
{
    return std::make_shared<ListeRestPaginee<AppMouvementTresorerie>>(
        [boutiqueId](std::optional<Valeur> curseur, int taille) {
            return lirePageMouvementsRest(boutiqueId, std::move(curseur), taille);
        },
        [](const AppMouvementTresorerie& m) -> std::optional<Horodatage> {
            if (!m.modifTimestamp)
                return std::nullopt;
            return Horodatage::depuisQDateTime(*m.modifTimestamp);
        },
        [](const AppMouvementTresorerie& m) { return m.id; });
}

QCoro::Task<PageRest<AppMouvementTresorerie>> TresorerieRepository::lirePageMouvementsRest(
    QString boutiqueId, std::optional<Valeur> curseur, int taillePage)
{
    OptionsLectureCollection options;
    options.triChamp = QStringLiteral("modif_timestamp");
    options.limite = taillePage;
    options.apres = std::move(curseur);
    QCoro::Task<ResultatListeRest> lecture = FirestoreRestLectureService::lireCollection(
        QStringLiteral("mouvements_tresorerie"), QStringLiteral("boutiques/") + boutiqueId,
        std::move(options));
    const ResultatListeRest resultat = co_await std::move(lecture);
    PageRest<AppMouvementTresorerie> page;
    page.suite = resultat.aSuite;
    for (const DocumentRestListe& d : resultat.documents)
        page.elements.append(AppMouvementTresorerie::depuisFirestore(d.id, d.champs));
    if (!resultat.documents.isEmpty()) {
        const Valeur derniere = resultat.documents.back().champs.valeur(QStringLiteral("modif_timestamp"));
        if (derniere.estHorodatage())
            page.curseur = derniere;
    }
    co_return page;
}
