/*
 * Computes how many prepaid sessions a sale line has left, lists the lines that still have some,
 * books an appointment against one and closes it. The balance is never stored: it is derived each
 * time from the line's own numbers and a count of its open appointments. A booking lowers it by
 * adding an open appointment, and closing turns that reservation into a consumed session within
 * one transaction. Lines are known by their position in lignes, so reordering or removing lines of
 * a sale would attach existing appointments to the wrong package.
 */
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/repositories/champs_audit.h"
#include "platform/cloud/base_documents.h"

namespace
{

const QString champLignes = QStringLiteral("lignes");
// A numeric value under this key is what makes a sale line a package; lines without one are passed
// over.
const QString champSeances = QStringLiteral("nombre_seances");
const QString champConsommee = QStringLiteral("quantite_consommee");

QString cheminBoutique(const QString& boutiqueId, const QString& collection)
{
    // The two-argument form of arg replaces both markers in one pass, so a percent sequence inside
    // the shop id is not expanded again. For shop b1 and ventes it gives boutiques/b1/ventes.
    return QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection);
}

// The sale's lines; none when lignes is absent or not a list.
Liste lignesDe(const Carte& vente)
{
    const Valeur lignes = vente.valeur(champLignes);
    return lignes.estListe() ? lignes.liste() : Liste();
}

// Keeps "no number" apart from zero: for the sessions bought, none means the line is not a
// package, while callers turn a missing consumed quantity into 0 themselves.
std::optional<Nombre> nombreDe(const Valeur& ligne, const QString& cle)
{
    if (!ligne.estCarte())
        return std::nullopt;
    const Valeur v = ligne.carte().valeur(cle);
    return v.estNombre() ? std::optional(Nombre::depuisValeur(v)) : std::nullopt;
}

QString texteDe(const Valeur& ligne, const QString& cle)
{
    return ligne.estCarte() ? ligne.carte().valeur(cle).versTexte() : QString();
}

} // namespace

QCoro::Task<std::optional<Nombre>> RdvRepository::calculerSoldeForfait(QString boutiqueId,
                                                                       qint64 ligneIndex,
                                                                       QString venteId,
                                                                       std::optional<Carte> donneesVente)
{
    if (!donneesVente) {
        const RefDocument refVente =
            m_documents.collection(cheminBoutique(boutiqueId, QStringLiteral("ventes"))).document(venteId);
        QCoro::Task<InstantaneDocument> lecture = m_documents.lire(refVente);
        const InstantaneDocument vente = co_await std::move(lecture);
        if (!vente.existe())
            co_return std::nullopt;
        donneesVente = vente.donnees();
    }
    const Liste lignes = lignesDe(*donneesVente);
    // The comparison is made on signed values, before any cast: -1 converted to std::size_t would
    // become a huge index. With two lines, 0 and 1 pass and 2 gives none.
    if (ligneIndex < 0 || ligneIndex >= static_cast<qint64>(lignes.size()))
        co_return std::nullopt;
    const Valeur& ligne = lignes[static_cast<std::size_t>(ligneIndex)];
    const std::optional<Nombre> seances = nombreDe(ligne, champSeances);
    if (!seances)
        co_return std::nullopt;
    const Nombre consommees = nombreDe(ligne, champConsommee).value_or(Nombre(0));
    // Statuses that hold a session without having consumed it. "realise" must stay out, since
    // closing has already added it to quantite_consommee and it would be deducted twice; "annule"
    // is out too, so a cancelled booking gives its session back.
    const Liste ouverts{Valeur(QStringLiteral("planifie")), Valeur(QStringLiteral("confirme")),
                        Valeur(QStringLiteral("en_cours"))};
    // The index is compared as an integer, the type under which creer stores it.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminBoutique(boutiqueId, QStringLiteral("rdv"))))
            .filtrer(QStringLiteral("vente_prepayee_id"), OperateurFiltre::Egal, Valeur(venteId))
            .filtrer(QStringLiteral("ligne_vente_prepayee_id"), OperateurFiltre::Egal, Valeur(ligneIndex))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Dans, Valeur(ouverts));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete reserves = co_await std::move(lecture);
    // With 10 sessions bought, 3 consumed and 2 open appointments, 5 are left. The result is not
    // clamped: 5 bought, 4 consumed and 2 open give -1, which is why callers test for more than
    // zero.
    co_return *seances - consommees - Nombre(static_cast<qint64>(reserves.documents.size()));
}

QCoro::Task<QList<AppLigneForfaitDisponible>> RdvRepository::listerForfaitsDisponibles(QString boutiqueId)
{
    constexpr int limite = 100;
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminBoutique(boutiqueId, QStringLiteral("ventes"))))
            .filtrer(QStringLiteral("contient_forfait"), OperateurFiltre::Egal, Valeur(true))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .trierPar(QStringLiteral("date"), true)
            .limiter(limite);
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete ventes = co_await std::move(lecture);
    // Exactly 100 sales also count as reached, because the query cannot tell whether another one
    // follows. The flag belongs to the repository, so with two listings running at once it
    // reflects the one whose sales arrived last.
    m_limiteForfaitsAtteinte = ventes.documents.size() >= limite;

    QList<AppLigneForfaitDisponible> disponibles;
    for (const InstantaneDocument& vente : ventes.documents) {
        const Carte donnees = vente.donnees();
        const Liste lignes = lignesDe(donnees);
        const Valeur client = donnees.valeur(QStringLiteral("client_id"));
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const std::optional<Nombre> seances = nombreDe(lignes[i], champSeances);
            if (!seances)
                continue;
            // Each package line costs one appointment query, awaited before the next line is
            // looked at. Passing donnees avoids reading the sale again for each of them.
            QCoro::Task<std::optional<Nombre>> calcul =
                calculerSoldeForfait(boutiqueId, static_cast<qint64>(i), vente.id(), donnees);
            const std::optional<Nombre> solde = co_await std::move(calcul);
            if (!solde || !(*solde > Nombre(0)))
                continue;
            AppLigneForfaitDisponible ligne;
            ligne.venteId = vente.id();
            ligne.ligneIndex = static_cast<qint64>(i);
            ligne.nomArticle = texteDe(lignes[i], QStringLiteral("nom_article"));
            ligne.articleId = texteDe(lignes[i], QStringLiteral("article_id"));
            // A sale without a text client_id is still listed; clientId then keeps its default.
            if (client.estTexte())
                ligne.clientId = client.versTexte();
            ligne.nombreSeances = *seances;
            ligne.seancesRestantes = *solde;
            disponibles.append(ligne);
        }
    }
    co_return disponibles;
}

QCoro::Task<QString> RdvRepository::creerRdvDepuisForfait(
    QString auteurUid, QString boutiqueId, SaisieRdv saisie, qint64 ligneIndex, QString venteId)
{
    // No sale data is passed, so the sale is read again and the balance does not depend on what an
    // earlier listing showed.
    QCoro::Task<std::optional<Nombre>> calcul = calculerSoldeForfait(boutiqueId, ligneIndex, venteId);
    const std::optional<Nombre> solde = co_await std::move(calcul);
    // A missing sale or line is refused with the same message as an exhausted package.
    if (!solde || !(*solde > Nombre(0)))
        throw ErreurRdv(
            QStringLiteral("Toutes les séances de ce forfait ont déjà été consommées ou réservées."));
    // From here the path is that of creerRdv. With 5 sessions left before, the next calculation
    // that sees this appointment finds 4.
    QCoro::Task<QString> creation =
        creer(auteurUid, boutiqueId, std::move(saisie), LigneForfait{venteId, ligneIndex});
    co_return co_await std::move(creation);
}

QCoro::Task<> RdvRepository::clorerRdvPrepaye(
    QString auteurUid, QString boutiqueId, qint64 ligneIndex, QString rdvId, QString venteId)
{
    const RefDocument refVente =
        m_documents.collection(cheminBoutique(boutiqueId, QStringLiteral("ventes"))).document(venteId);
    const RefDocument refRdv =
        m_documents.collection(cheminBoutique(boutiqueId, QStringLiteral("rdv"))).document(rdvId);
    // Prepared outside the transaction and captured by copy, so each run of the function starts
    // from the same values; inside, it is copied again and not moved.
    Carte realise{{QStringLiteral("statut"), QStringLiteral("realise")}};
    ajouterChampsAudit(realise, auteurUid);
    // The appointment is read too: closed twice (two devices, a lost answer), it would consume twice.
    QCoro::Task<> transaction = m_documents.executerTransaction([=](TransactionCloud& t) -> QCoro::Task<> {
        QCoro::Task<InstantaneDocument> lectureVente = t.lire(refVente);
        const InstantaneDocument vente = co_await std::move(lectureVente);
        if (!vente.existe())
            throw ErreurRdv(QStringLiteral("Vente introuvable."));
        // A working copy of the whole list: one element is changed, then the complete list is
        // written back, so the other lines must be carried along unchanged.
        Liste lignes = lignesDe(vente.donnees());
        // The map test comes with the bounds because carteModifiable below needs a map; an entry
        // of another type is reported as a missing line.
        if (ligneIndex < 0 || ligneIndex >= static_cast<qint64>(lignes.size()) ||
            !lignes[static_cast<std::size_t>(ligneIndex)].estCarte())
            throw ErreurRdv(QStringLiteral("Ligne de vente introuvable."));
        QCoro::Task<InstantaneDocument> lectureRdv = t.lire(refRdv);
        const InstantaneDocument rdv = co_await std::move(lectureRdv);
        if (!rdv.existe())
            throw ErreurRdv(QStringLiteral("Rendez-vous introuvable."));
        if (rdv.donnees().valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("realise")))
            throw ErreurRdv(QStringLiteral("Ce rendez-vous est déjà marqué réalisé."));
        Valeur& ligne = lignes[static_cast<std::size_t>(ligneIndex)];
        // A line never consumed has no quantity yet: it counts as 0 and is written as 1.
        const Nombre consommees = nombreDe(ligne, champConsommee).value_or(Nombre(0));
        ligne.carteModifiable().inserer(champConsommee, (consommees + Nombre(1)).versValeur());
        // Both writes come after both reads, the order Firestore transactions require. Together
        // they leave the balance unchanged: 10 bought, 3 consumed and 2 open give 5 before, and
        // 10, 4 and 1 give 5 after. Written separately, a failure between them could count the
        // session twice or not at all.
        t.mettreAJour(refVente, Carte{{champLignes, std::move(lignes)}});
        t.mettreAJour(refRdv, realise);
    });
    co_await std::move(transaction);
}
