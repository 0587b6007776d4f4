#include "backend/triggers/mouvements_caisse.h"

#include <QDebug>
#include <QStringList>

#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/identifiant.h"

namespace
{

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

QString statut(const Carte& vente)
{
    const Valeur& s = vente.valeur(QStringLiteral("statut"));
    return s.estTexte() ? s.versTexte() : QStringLiteral("validee");
}

QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Integers stay integers; a real on either side gives a real.
Valeur somme(const Valeur& a, const Valeur& b)
{
    if (a.estEntier() && b.estEntier())
        return Valeur(a.versEntier() + b.versEntier());
    return Valeur(a.versReel() + b.versReel());
}

QString cheminSession(const QString& boutiqueId, const QString& sessionId)
{
    return QStringLiteral("boutiques/%1/sessions_caisse/%2").arg(boutiqueId, sessionId);
}

QList<Ecriture> encaissementsVente(MagasinDocuments& magasin,
                                   const TravailDeclencheur& travail,
                                   const QString& boutiqueId,
                                   const QString& venteId,
                                   const Carte& vente)
{
    const QString sessionId = texte(vente, QStringLiteral("session_caisse_id"));
    if (sessionId.isEmpty())
        return {};
    if (!magasin.lire(travail.projet, cheminSession(boutiqueId, sessionId))) {
        qWarning().noquote() << QStringLiteral("Vente %1 : la session %2 n'existe pas, rien n'est encaissé.")
                                    .arg(venteId, sessionId);
        return {};
    }
    QList<Ecriture> ecritures;
    Valeur total(0);
    for (const Valeur& paiement : vente.valeur(QStringLiteral("paiements")).liste()) {
        const Carte& p = paiement.carte();
        const QString mode = texte(p, QStringLiteral("mode"));
        if (mode == QLatin1String("avoir"))
            continue;
        const Valeur montant =
            p.valeur(QStringLiteral("montant")).estNombre() ? p.valeur(QStringLiteral("montant")) : Valeur(0);
        const Valeur datePaiement = p.valeur(QStringLiteral("date"));
        ecritures.append(ecritureMouvementCaisse(
            boutiqueId, sessionId,
            {QStringLiteral("encaissement_vente"), montant,
             mode == QLatin1String("cb") ? QStringLiteral("carte") : mode,
             datePaiement.estHorodatage() ? datePaiement : vente.valeur(QStringLiteral("date")), venteId}));
        total = somme(total, montant);
    }
    Ecriture compteurs;
    compteurs.chemin = cheminSession(boutiqueId, sessionId);
    compteurs.masque = QList<CheminChamp>{};
    compteurs.transformations.append(
        {champ(QStringLiteral("total_ventes_enc")), Transformation::Genre::Increment, total, {}});
    compteurs.transformations.append(
        {champ(QStringLiteral("nb_ventes")), Transformation::Genre::Increment, Valeur(1), {}});
    compteurs.precondition.genre = Precondition::Genre::Existe;
    ecritures.append(compteurs);
    return ecritures;
}

QList<Ecriture> remboursementDirect(MagasinDocuments& magasin,
                                    const TravailDeclencheur& travail,
                                    const QString& boutiqueId,
                                    const QString& venteId,
                                    const Carte& vente)
{
    const Carte& remboursement = vente.valeur(QStringLiteral("remboursement")).carte();
    const QString auteur = texte(vente, QStringLiteral("auteur_id"));
    if (texte(remboursement, QStringLiteral("type")) != QLatin1String("direct") || auteur.isEmpty())
        return {};

    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = QStringLiteral("sessions_caisse");
    Filtre employe;
    employe.champ = champ(QStringLiteral("employe_id"));
    employe.valeur = auteur;
    Filtre ouverte;
    ouverte.champ = champ(QStringLiteral("statut"));
    ouverte.valeur = QStringLiteral("ouverte");
    Filtre et;
    et.genre = Filtre::Genre::Composite;
    et.sousFiltres = {employe, ouverte};
    requete.filtre = et;
    requete.limite = 1;
    const ResultatRequete sessions = magasin.executer(travail.projet, requete);
    if (sessions.documents.isEmpty())
        return {};
    const QString sessionId = sessions.documents.front().chemin.section(QLatin1Char('/'), -1);
    const Valeur montant = remboursement.valeur(QStringLiteral("montant_enc"));
    return {ecritureMouvementCaisse(boutiqueId, sessionId,
                                    {QStringLiteral("remboursement_direct"),
                                     montant.estNombre() ? montant : Valeur(0), QStringLiteral("especes"),
                                     Valeur(magasin.maintenant()), venteId})};
}

} // namespace

Ecriture
ecritureMouvementCaisse(const QString& boutiqueId, const QString& sessionId, const MouvementCaisse& mouvement)
{
    Ecriture e;
    e.chemin = cheminSession(boutiqueId, sessionId) + QStringLiteral("/mouvements_financiers/") +
               genererIdDocument();
    e.champs = Carte{
        {QStringLiteral("type"), mouvement.type},
        {QStringLiteral("montant_enc"), mouvement.montantEnc},
        {QStringLiteral("mode"), mouvement.mode},
        {QStringLiteral("date"), mouvement.date},
    };
    if (mouvement.referenceDocumentId)
        e.champs.inserer(QStringLiteral("reference_document_id"), *mouvement.referenceDocumentId);
    e.precondition.genre = Precondition::Genre::NExistePas;
    return e;
}

Declencheur declencheurCaisseDesVentes()
{
    return Declencheur{
        [](const QString& chemin) {
            const QStringList s = chemin.split(QLatin1Char('/'));
            return s.size() == 4 && s[0] == QLatin1String("boutiques") && s[2] == QLatin1String("ventes");
        },
        [](MagasinDocuments& magasin, const TravailDeclencheur& travail) -> QList<Ecriture> {
            if (!travail.apres)
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            const QString statutApres = statut(*travail.apres);
            const QString statutAvant = travail.avant ? statut(*travail.avant) : QString();
            if (statutApres == QLatin1String("validee") && statutAvant != QLatin1String("validee"))
                return encaissementsVente(magasin, travail, s[1], s[3], *travail.apres);
            if (statutApres == QLatin1String("annulee") && travail.avant &&
                statutAvant != QLatin1String("annulee"))
                return remboursementDirect(magasin, travail, s[1], s[3], *travail.apres);
            return {};
        },
    };
}
