/*
 * Counts failed sign-ins and code requests in two tables, and refuses callers who go past the
 * limits. A sign-in is first reserved as a failure by reserverConnexion, and libererConnexion
 * undoes that once the password proves right; an attempt that is never released stays counted.
 * Code requests are kept one row each and counted over a sliding window. Old rows are removed at
 * the start of each counting call, so no separate cleaning is needed.
 */
#include "backend/auth/limiteur_tentatives.h"

#include <algorithm>

#include "backend/auth/erreur_comptes.h"
#include "platform/postgres/base_sql.h"
#include "platform/postgres/ouverture_base.h"

namespace
{

// The prefixes keep e-mails and addresses apart in the one cle column they share.
QString cleEmail(const QString& email)
{
    return QStringLiteral("e:") + email;
}

QString cleAdresse(const QString& adresse)
{
    return QStringLiteral("a:") + adresse;
}

[[noreturn]] void refuser()
{
    throw ErreurComptes(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
}

} // namespace

LimiteurTentatives::LimiteurTentatives(BaseSql& base, LimitesTentatives limites)
    : m_base(base)
    , m_limites(limites)
{
    // demandes_code has no primary key on purpose of counting: two requests under one key in the
    // same millisecond are two rows.
    creerSchema(m_base, QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS echecs_connexion (
    cle TEXT PRIMARY KEY,
    nombre INTEGER NOT NULL,
    dernier_le INTEGER NOT NULL,
    bloque_jusqua INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS echecs_connexion_dernier ON echecs_connexion (dernier_le);
CREATE TABLE IF NOT EXISTS demandes_code (
    cle TEXT NOT NULL,
    le INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS demandes_code_cle ON demandes_code (cle, le);
CREATE INDEX IF NOT EXISTS demandes_code_le ON demandes_code (le);
)"));
}

// Both locks are read before anything is counted, and refuser leaves before valider, so trying
// during a lock does not lengthen it.
LimiteurTentatives::Reservation
LimiteurTentatives::reserverConnexion(const QString& email, const QString& adresse, qint64 maintenantMs)
{
    return reessayerSiConflit([&] {
        TransactionSql transaction(m_base);
        // Quiet for the longest lock (which ends by then): the failures no longer count.
        auto& oubli =
            m_base.requeteEnCache(QStringLiteral("DELETE FROM echecs_connexion WHERE dernier_le <= ?"));
        // With the default 3600 s, rows whose last failure is 3,600,000 ms old or more go.
        // compterEchec caps locks at the same duration, so a row removed here cannot still hold a
        // running lock.
        oubli.lier(1, maintenantMs - m_limites.blocageMaxSecondes * 1000);
        oubli.executer();
        const Echecs parEmail = echecs(cleEmail(email));
        const Echecs parAdresse = adresse.isEmpty() ? Echecs{} : echecs(cleAdresse(adresse));
        if (parEmail.bloqueJusquaMs > maintenantMs || parAdresse.bloqueJusquaMs > maintenantMs)
            refuser();
        // The address's earlier lock is kept, even one already over, so that libererConnexion can
        // put it back.
        Reservation r{email, adresse, 0, parAdresse.bloqueJusquaMs};
        compterEchec(cleEmail(email), parEmail, m_limites.echecsParCompte, maintenantMs);
        if (!adresse.isEmpty())
            r.blocageAdressePose =
                compterEchec(cleAdresse(adresse), parAdresse, m_limites.echecsParAdresse, maintenantMs);
        transaction.valider();
        return r;
    });
}

void LimiteurTentatives::libererConnexion(const Reservation& reservation)
{
    reessayerSiConflit([&] {
        TransactionSql transaction(m_base);
        // The whole row goes, including failures and locks that other attempts on this e-mail
        // added meanwhile.
        auto& oubli = m_base.requeteEnCache(QStringLiteral("DELETE FROM echecs_connexion WHERE cle = ?"));
        oubli.lier(1, cleEmail(reservation.email));
        oubli.executer();
        if (!reservation.adresse.isEmpty()) {
            // The lock this attempt set goes back to the one before, unless a later failure replaced it.
            auto& rendu = m_base.requeteEnCache(
                QStringLiteral("UPDATE echecs_connexion SET nombre = CASE WHEN nombre > 0 THEN nombre - 1 "
                               "ELSE 0 END, bloque_jusqua = CASE WHEN ? != 0 "
                               "AND bloque_jusqua = ? THEN ? ELSE bloque_jusqua END WHERE cle = ?"));
            // The lock set is bound twice: once to test that there was one, once to test that it
            // is still the current one. With a limit of 20, a right password on the 20th attempt
            // brings nombre back to 19 and restores the earlier lock; if another failure has since
            // set a longer one, only nombre goes down.
            rendu.lier(1, reservation.blocageAdressePose)
                .lier(2, reservation.blocageAdressePose)
                .lier(3, reservation.blocageAdresseAvant)
                .lier(4, cleAdresse(reservation.adresse));
            rendu.executer();
        }
        transaction.valider();
    });
}

void LimiteurTentatives::noterDemandeCode(const QString& telephone,
                                          const QString& adresse,
                                          qint64 maintenantMs)
{
    reessayerSiConflit([&] {
        TransactionSql transaction(m_base);
        auto& oubli = m_base.requeteEnCache(QStringLiteral("DELETE FROM demandes_code WHERE le <= ?"));
        oubli.lier(1, maintenantMs - m_limites.fenetreCodesSecondes * 1000);
        oubli.executer();
        // The number is counted first, but a refusal for the address leaves before valider, so the
        // number's new row is not kept either.
        if (!compterDemande(QStringLiteral("t:") + telephone, m_limites.codesParNumero, maintenantMs))
            refuser();
        if (!adresse.isEmpty() &&
            !compterDemande(cleAdresse(adresse), m_limites.codesParAdresse, maintenantMs))
            refuser();
        transaction.valider();
    });
}

// A key without a row gives zeros, the same as one that never failed.
LimiteurTentatives::Echecs LimiteurTentatives::echecs(const QString& cle)
{
    auto& r = m_base.requeteEnCache(
        QStringLiteral("SELECT nombre, dernier_le, bloque_jusqua FROM echecs_connexion WHERE cle = ?"));
    r.lier(1, cle);
    if (!r.etape())
        return {};
    const Echecs e{r.entier(0), r.entier(1), r.entier(2)};
    r.reinitialiser();
    return e;
}

// Works on its own copy of e, so the caller's values stay those from before the failure. Below the
// threshold an earlier lock is written back unchanged.
qint64 LimiteurTentatives::compterEchec(const QString& cle, Echecs e, int seuil, qint64 maintenantMs)
{
    e.nombre += 1;
    e.dernierMs = maintenantMs;
    qint64 pose = 0;
    // With a threshold of 5 and a first lock of 30 s, the 5th failure locks for 30 s, the 6th for
    // 60, the 7th for 120; the 12th would give 30 << 7 = 3840 and is cut to 3600. Capping the
    // shift at 30 keeps a long run of failures from overflowing before the cut.
    if (e.nombre >= seuil) {
        // The first lock at the threshold, then twice as long for every further failure.
        const qint64 doublements = std::min<qint64>(e.nombre - seuil, 30);
        const qint64 blocage =
            std::min(m_limites.blocageSecondes << doublements, m_limites.blocageMaxSecondes);
        pose = maintenantMs + blocage * 1000;
        e.bloqueJusquaMs = pose;
    }
    // Stores totals worked out from the earlier echecs call, so the read and this write must stay
    // in one transaction or a concurrent failure would be lost.
    auto& r = m_base.requeteEnCache(QStringLiteral(
        "INSERT INTO echecs_connexion (cle, nombre, dernier_le, bloque_jusqua) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (cle) DO UPDATE SET nombre = excluded.nombre, dernier_le = excluded.dernier_le, "
        "bloque_jusqua = excluded.bloque_jusqua"));
    r.lierTout(cle, e.nombre, e.dernierMs, e.bloqueJusquaMs);
    r.executer();
    return pose;
}

// The count has no time condition: the caller must have removed the rows older than the window.
// With a limit of 5 the sixth request is refused and adds no row, so refused requests do not
// prolong the wait.
bool LimiteurTentatives::compterDemande(const QString& cle, int limite, qint64 maintenantMs)
{
    auto& compte = m_base.requeteEnCache(QStringLiteral("SELECT count(*) FROM demandes_code WHERE cle = ?"));
    compte.lier(1, cle);
    compte.etape();
    const qint64 demandes = compte.entier(0);
    compte.reinitialiser();
    if (demandes >= limite)
        return false;
    auto& ajout = m_base.requeteEnCache(QStringLiteral("INSERT INTO demandes_code (cle, le) VALUES (?, ?)"));
    ajout.lierTout(cle, maintenantMs);
    ajout.executer();
    return true;
}
