/*
 * Decodes one HTTP answer incrementally, whatever the sizes of the pieces it arrives in. Bytes go
 * into a buffer with a read position; the headers are parsed once their closing empty line is
 * there, and they choose the phase that delimits the body. The body loop then moves from phase to
 * phase until it lacks bytes, completes or fails. Alongside, a flag tracks whether the connection
 * can be reused: bytes left after the answer, a failure or the end of the connection clear it.
 */
#include "platform/cloud/lecteur_reponse_http.h"

#include <QList>

namespace
{

constexpr qsizetype tailleMaxEntetes = 64 * 1024;
constexpr qint64 tailleMaxReservee = 64 * 1024 * 1024;
constexpr QByteArrayView finLigne("\r\n");

// Eighteen digits at most, so that the later conversion always fits in a qint64, whose maximum has
// nineteen.
bool chiffres(QByteArrayView texte)
{
    if (texte.isEmpty() || texte.size() > 18)
        return false;
    for (const char c : texte)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Compares whole items of a comma-separated list, ignoring case: "Keep-Alive, Upgrade" contains
// "keep-alive", but "closed" does not contain "close".
bool contientJeton(QByteArrayView valeur, QByteArrayView jeton)
{
    for (const QByteArrayView partie : valeur.toByteArray().split(','))
        if (partie.trimmed().compare(jeton, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

LecteurReponseHttp::LecteurReponseHttp(bool sansCorps)
    : m_sansCorps(sansCorps)
{
}

LecteurReponseHttp::Etat LecteurReponseHttp::lire(QByteArrayView octets)
{
    if (m_etat != Etat::enCours) {
        // Bytes after the answer: nothing else may come on this connection.
        if (!octets.isEmpty())
            m_garder = false;
        return m_etat;
    }
    if (octets.isEmpty())
        return m_etat;
    // Set before any parsing, so that even a malformed answer counts as something received.
    m_recu = true;
    // The shortcut needs a fully consumed buffer, otherwise these bytes would overtake older ones.
    // With 10 bytes left and 12 received, 10 join the body, the answer is complete and the 2 extra
    // ones rule out reuse.
    if (m_phase == Phase::longueur && m_debut == m_tampon.size()) {
        // The usual case for a large body: straight to it, no copy through the buffer.
        const qsizetype pris = qMin<qint64>(m_reste, octets.size());
        m_corps.append(octets.first(pris));
        m_reste -= pris;
        if (m_reste == 0)
            m_etat = Etat::complete;
        if (pris < octets.size())
            m_garder = false;
        return m_etat;
    }
    // Everything buffered has been consumed: start again from an empty buffer so that it does not
    // grow with the whole answer.
    if (m_debut == m_tampon.size()) {
        m_tampon.clear();
        m_debut = 0;
    }
    m_tampon.append(octets);
    return m_phase == Phase::entetes ? lireEntetes() : lireCorps();
}

// Only a body without an announced end is completed by the close. In the other phases the state
// stays enCours, which tells the caller that the answer was cut short.
LecteurReponseHttp::Etat LecteurReponseHttp::finConnexion()
{
    m_garder = false;
    if (m_etat == Etat::enCours && m_phase == Phase::jusquALaFin)
        m_etat = Etat::complete;
    return m_etat;
}

LecteurReponseHttp::Etat LecteurReponseHttp::echec()
{
    m_garder = false;
    m_etat = Etat::invalide;
    return m_etat;
}

LecteurReponseHttp::Etat LecteurReponseHttp::lireEntetes()
{
    // One turn per header block: an interim answer loops back to read the next block from m_debut,
    // with the reuse flag and the lengths computed afresh.
    for (;;) {
        const qsizetype fin = m_tampon.indexOf("\r\n\r\n", m_debut);
        // The closing empty line has not come yet: wait for more, unless over 64 KiB are already
        // pending, which fails the answer instead of buffering without limit.
        if (fin < 0)
            return m_tampon.size() - m_debut > tailleMaxEntetes ? echec() : Etat::enCours;
        // Splitting on '\n' leaves a '\r' at the end of the lines; the trims below remove it.
        const QList<QByteArray> lignes = m_tampon.mid(m_debut, fin - m_debut).split('\n');
        m_debut = fin + 4;
        const QByteArray statut = lignes.first().trimmed();
        // "HTTP/1.1 200 OK"
        if (!statut.startsWith("HTTP/1.") || statut.size() < 12 || statut.at(8) != ' ' ||
            !chiffres(QByteArrayView(statut).sliced(9, 3)) || (statut.size() > 12 && statut.at(12) != ' '))
            return echec();
        m_code = QByteArrayView(statut).sliced(9, 3).toInt();
        // Character 7 is the minor version: "HTTP/1.0" closes by default and "HTTP/1.1" stays
        // open. A Connection header can then override this.
        m_garder = statut.at(7) != '0';
        bool morceaux = false;
        bool codageAutre = false;
        qint64 longueur = -1;
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            const QByteArray& ligne = lignes.at(i);
            const qsizetype deuxPoints = ligne.indexOf(':');
            // A line without a colon, or with nothing before it, makes the whole answer invalid.
            if (deuxPoints <= 0)
                return echec();
            const QByteArrayView nom = QByteArrayView(ligne).first(deuxPoints).trimmed();
            const QByteArrayView valeur = QByteArrayView(ligne).sliced(deuxPoints + 1).trimmed();
            if (nom.compare("content-length", Qt::CaseInsensitive) == 0) {
                // A repeated length is accepted only if it agrees: 5 then 5 passes, 5 then 6
                // fails, since the end of the body would be ambiguous.
                if (!chiffres(valeur) || (longueur >= 0 && longueur != valeur.toLongLong()))
                    return echec();
                longueur = valeur.toLongLong();
            } else if (nom.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
                morceaux = contientJeton(valeur, "chunked");
                codageAutre = !morceaux;
            } else if (nom.compare("connection", Qt::CaseInsensitive) == 0) {
                if (contientJeton(valeur, "close"))
                    m_garder = false;
                else if (contientJeton(valeur, "keep-alive"))
                    m_garder = true;
            }
        }
        if (m_code >= 100 && m_code < 200)
            continue; // interim answer: the real one follows
        // Tested before the lengths: the answer to a HEAD request may announce a Content-Length
        // whose bytes never come, and waiting for them would hang.
        if (m_sansCorps || m_code == 204 || m_code == 304) {
            m_etat = Etat::complete;
        } else if (morceaux) {
            // Chunks take precedence over a Content-Length when both are present.
            m_phase = Phase::tailleMorceau;
        } else if (codageAutre || longueur < 0) {
            // With no usable length, only the close marks the end of the body, so the connection
            // cannot serve again.
            m_phase = Phase::jusquALaFin;
            m_garder = false;
        } else {
            m_phase = Phase::longueur;
            m_reste = longueur;
            // A length announced by the peer is not trusted with the memory: the body grows as it comes.
            m_corps.reserve(qMin(longueur, tailleMaxReservee));
            if (longueur == 0)
                m_etat = Etat::complete;
        }
        if (m_etat == Etat::complete) {
            if (m_debut < m_tampon.size())
                m_garder = false;
            return m_etat;
        }
        // The read that brought the headers may also hold the start of the body, so it is consumed
        // right away.
        return lireCorps();
    }
}

LecteurReponseHttp::Etat LecteurReponseHttp::lireCorps()
{
    while (m_etat == Etat::enCours) {
        const qsizetype disponible = m_tampon.size() - m_debut;
        switch (m_phase) {
        case Phase::entetes:
            return lireEntetes();
        case Phase::jusquALaFin:
            m_corps.append(QByteArrayView(m_tampon).sliced(m_debut));
            m_debut = m_tampon.size();
            return m_etat;
        case Phase::longueur:
        case Phase::morceau: {
            // Takes no more than the body or chunk still lacks; what follows stays in the buffer
            // for the next phase.
            const qsizetype pris = qMin<qint64>(m_reste, disponible);
            m_corps.append(QByteArrayView(m_tampon).sliced(m_debut, pris));
            m_debut += pris;
            m_reste -= pris;
            if (m_reste > 0)
                return m_etat;
            if (m_phase == Phase::longueur)
                m_etat = Etat::complete;
            else
                m_phase = Phase::finMorceau;
            break;
        }
        case Phase::finMorceau:
            // The two bytes that close a chunk may be split between two reads, so a lone '\r'
            // waits.
            if (disponible < 2)
                return m_etat;
            if (QByteArrayView(m_tampon).sliced(m_debut, 2) != finLigne)
                return echec();
            m_debut += 2;
            m_phase = Phase::tailleMorceau;
            break;
        case Phase::tailleMorceau:
        case Phase::suite: {
            const qsizetype fin = m_tampon.indexOf(finLigne, m_debut);
            // An unfinished size or trailer line is held to the same 64 KiB limit as the headers.
            if (fin < 0)
                return disponible > tailleMaxEntetes ? echec() : m_etat;
            const QByteArrayView ligne = QByteArrayView(m_tampon).sliced(m_debut, fin - m_debut);
            m_debut = fin + 2;
            if (m_phase == Phase::suite) {
                // Trailer fields, up to the empty line that ends the answer.
                if (ligne.isEmpty())
                    m_etat = Etat::complete;
                break;
            }
            // A size line may carry an extension after ';', which is ignored: "1a;x=1" announces
            // 26 bytes.
            const qsizetype extension = ligne.indexOf(';');
            const QByteArrayView hexa = (extension < 0 ? ligne : ligne.first(extension)).trimmed();
            // Fifteen hexadecimal digits make 60 bits, which fit in a qint64 without overflow.
            bool ok = !hexa.isEmpty() && hexa.size() <= 15;
            const qint64 taille = ok ? hexa.toLongLong(&ok, 16) : 0;
            if (!ok || taille < 0)
                return echec();
            m_reste = taille;
            // A chunk of size zero is the last one: only the trailer lines remain, up to an empty
            // line.
            m_phase = taille == 0 ? Phase::suite : Phase::morceau;
            break;
        }
        }
    }
    // The loop ends here only on a complete answer; bytes still in the buffer do not belong to it.
    if (m_debut < m_tampon.size())
        m_garder = false;
    return m_etat;
}
