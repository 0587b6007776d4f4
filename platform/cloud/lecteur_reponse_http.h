#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads one HTTP/1.1 answer from a connection's bytes as they arrive: the status line and headers, then a
// body delimited by Content-Length, by chunks, or by the end of the connection. Interim answers (1xx) are
// skipped.
class LecteurReponseHttp final
{
public:
    enum class Etat { enCours, complete, invalide };

    // sansCorps: the answer to a HEAD request, which has headers only.
    explicit LecteurReponseHttp(bool sansCorps = false);

    Etat lire(QByteArrayView octets);
    // The peer closed the connection: completes an answer delimited by the end of the connection.
    Etat finConnexion();

    Etat etat() const { return m_etat; }
    int code() const { return m_code; }
    // The body so far (all of it once complete).
    const QByteArray& corps() const { return m_corps; }
    // The connection may carry another request once this answer is complete.
    bool garderConnexion() const { return m_garder; }
    bool rienRecu() const { return !m_recu; }

private:
    enum class Phase { entetes, longueur, tailleMorceau, morceau, finMorceau, suite, jusquALaFin };

    Etat lireEntetes();
    Etat lireCorps();
    Etat echec();

    bool m_sansCorps;
    bool m_recu = false;
    bool m_garder = true;
    Etat m_etat = Etat::enCours;
    Phase m_phase = Phase::entetes;
    int m_code = 0;
    qint64 m_reste = 0;
    QByteArray m_tampon;
    qsizetype m_debut = 0;
    QByteArray m_corps;
};
