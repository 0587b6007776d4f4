/*
 * Runs a small state machine over the incoming bytes. lire() measures the request line, gathers
 * the header block up to its blank line, then has finirEntetes() parse it and choose what follows:
 * a body to count down, a tunnel, or the next request. A request may arrive cut at any byte and
 * one buffer may hold several, since the progress is kept in the members between calls. A refusal
 * leaves the state unfit for further reading.
 */
#include "backend/http/trame_http.h"

#include <algorithm>

#include <QList>
#include <QPair>

namespace
{

using Champs = QList<QPair<QByteArray, QByteArray>>;

TrameHttp::Refus refus(int code, const char* raison, QString message)
{
    return {code, QByteArray(raison), std::move(message)};
}

TrameHttp::Refus malforme()
{
    return refus(400, "Bad Request", QStringLiteral("En-têtes de la requête mal formés."));
}

bool nomValide(QByteArrayView nom)
{
    // The punctuation allowed in an HTTP token. Space and line feed are not in it, so "Host :"
    // fails, and so does a line without a colon, whose name would run on into the next line.
    static constexpr QByteArrayView autres("!#$%&'*+-.^_`|~");
    const auto permis = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               autres.contains(c);
    };
    return !nom.empty() && std::all_of(nom.begin(), nom.end(), permis);
}

bool commenceParEspace(QByteArrayView v)
{
    return v.startsWith(' ') || v.startsWith('\t');
}

// The fields of a header block, read by the rules of Qt's header parser; nullopt where it fails.
std::optional<Champs> lireChamps(QByteArrayView bloc)
{
    if (commenceParEspace(bloc))
        return std::nullopt;
    // Drops the blank line but keeps the line feed of the last field, which the search for
    // finLigne needs: "A: 1\r\n\r\n" becomes "A: 1\r\n".
    while (const int fin = bloc.endsWith("\n\r\n") ? 2 : bloc.endsWith("\n\n") ? 1 : 0)
        bloc.chop(fin);
    Champs champs;
    while (!bloc.empty()) {
        const qsizetype deuxPoints = bloc.indexOf(':');
        if (deuxPoints == -1) {
            // A request without any header leaves just its blank line here, which is valid and
            // gives an empty list.
            if (champs.empty() && (bloc == "\n" || bloc == "\r\n"))
                break;
            return std::nullopt;
        }
        const QByteArrayView nom = bloc.first(deuxPoints);
        if (!nomValide(nom))
            return std::nullopt;
        bloc = bloc.sliced(deuxPoints + 1);
        QByteArray valeur;
        // A line that starts with a space or tab continues the value before it, joined by one
        // space: "A: b\r\n c\r\n" gives "b c".
        do {
            const qsizetype finLigne = bloc.indexOf('\n');
            if (finLigne == -1)
                return std::nullopt;
            const QByteArrayView ligne = bloc.first(finLigne).trimmed();
            if (!ligne.empty())
                valeur += valeur.isEmpty() ? ligne.toByteArray() : ' ' + ligne.toByteArray();
            bloc = bloc.sliced(finLigne + 1);
        } while (commenceParEspace(bloc));
        champs.append({nom.toByteArray(), valeur});
    }
    return champs;
}

QList<QByteArray> valeurs(const Champs& champs, QByteArrayView nom)
{
    QList<QByteArray> v;
    for (const auto& [cle, valeur] : champs)
        if (QByteArrayView(cle).compare(nom, Qt::CaseInsensitive) == 0)
            v.append(valeur);
    return v;
}

bool estChiffres(const QByteArray& t)
{
    // Stricter than toLongLong, which would also take a sign such as "+5".
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TrameHttp::TrameHttp(qint64 tailleMaxCorps)
    : m_tailleMaxCorps(tailleMaxCorps)
{
}

std::optional<TrameHttp::Refus> TrameHttp::finirEntetes()
{
    const std::optional<Champs> champs = lireChamps(m_bloc);
    // The fields are copies, so the block can be emptied now, ready for the next request.
    m_bloc.clear();
    if (!champs)
        return malforme();
    if (champs->size() > champsMaxEntetes)
        return refus(431, "Request Header Fields Too Large",
                     QStringLiteral("La requête a plus de %1 champs d'en-tête.").arg(champsMaxEntetes));
    if (!valeurs(*champs, "transfer-encoding").isEmpty())
        return refus(
            501, "Not Implemented",
            QStringLiteral(
                "Transfer-Encoding n'est pas pris en charge : le corps est annoncé par Content-Length."));
    const QList<QByteArray> longueurs = valeurs(*champs, "content-length");
    m_resteCorps = 0;
    if (!longueurs.isEmpty()) {
        // Repeated fields pass when their text is identical: "5" twice is accepted, "5" and "05"
        // are not.
        for (const QByteArray& l : longueurs)
            if (!estChiffres(l) || l != longueurs.front())
                return refus(400, "Bad Request", QStringLiteral("Content-Length invalide."));
        // Eighteen digits always fit in a qint64. A longer number could overflow, and toLongLong
        // would then give 0, which reads as no body.
        if (longueurs.front().size() > 18 || longueurs.front().toLongLong() > m_tailleMaxCorps)
            return refus(
                400, "Bad Request",
                QStringLiteral("La requête dépasse la taille maximale de %1 octets.").arg(m_tailleMaxCorps));
        m_resteCorps = longueurs.front().toLongLong();
    }
    const QList<QByteArray> connexion = valeurs(*champs, "connection");
    const QList<QByteArray> passage = valeurs(*champs, "upgrade");
    if (!connexion.isEmpty() && connexion.front().toLower().contains("upgrade") && !passage.isEmpty() &&
        passage.front().compare("websocket", Qt::CaseInsensitive) == 0) {
        // finirRequete() is not called here, so an upgrade request is not counted in
        // m_requetesLues.
        m_etat = Etat::Tunnel;
        return std::nullopt;
    }
    if (m_resteCorps == 0)
        finirRequete();
    else
        m_etat = Etat::Corps;
    return std::nullopt;
}

void TrameHttp::finirRequete()
{
    ++m_requetesLues;
    m_etat = Etat::LigneRequete;
    m_ligneCommencee = false;
    m_tailleEntetes = 0;
}

std::optional<TrameHttp::Refus> TrameHttp::lire(QByteArrayView octets)
{
    qsizetype i = 0;
    while (i < octets.size()) {
        switch (m_etat) {
        case Etat::Tunnel:
            return std::nullopt;
        case Etat::Corps: {
            // Takes no byte beyond the body. With 6 left and 8 received, 6 end this body and 2
            // start the next request.
            const qint64 pris = std::min<qint64>(m_resteCorps, octets.size() - i);
            i += pris;
            m_resteCorps -= pris;
            if (m_resteCorps == 0)
                finirRequete();
            continue;
        }
        case Etat::LigneRequete:
        case Etat::Entetes:
            break;
        }
        const char c = octets[i++];
        if (m_etat == Etat::LigneRequete && !m_ligneCommencee &&
            (c == '\v' || c == '\n' || c == '\r' || c == ' ' || c == '\t'))
            continue; // blank bytes before a request line, which Qt skips
        // Tested before the byte is stored, so m_bloc cannot outgrow the limit.
        if (++m_tailleEntetes > tailleMaxEntetes)
            return refus(
                431, "Request Header Fields Too Large",
                QStringLiteral("Les en-têtes de la requête dépassent %1 octets.").arg(tailleMaxEntetes));
        if (m_etat == Etat::LigneRequete) {
            m_ligneCommencee = true;
            if (c == '\n')
                m_etat = Etat::Entetes;
            continue;
        }
        m_bloc.append(c);
        // The line feed that ends the request line is not in m_bloc, so an empty header block is
        // recognised by the two whole-block comparisons.
        if (c == '\n' &&
            (m_bloc.endsWith("\n\r\n") || m_bloc.endsWith("\n\n") || m_bloc == "\r\n" || m_bloc == "\n")) {
            if (auto r = finirEntetes())
                return r;
        }
    }
    return std::nullopt;
}
