#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;

enum class PapierEscPos { mm58, mm80 };

enum class AlignementEscPos { gauche, centre, droite };

// One column of a row: its share of the line in twelfths, its text and style.
struct ColonneEscPos {
    QString texte;
    int largeur = 12; // twelfths; the widths of a row add up to 12
    AlignementEscPos alignement = AlignementEscPos::gauche;
    bool gras = false;
};

// Builds one ESC/POS job in memory for a paper profile (font of 12 dots per character). Every line
// starts with its absolute position; the alignment and emphasis commands are sent only when they
// differ from the previous text's, starting from left and plain. No initialisation and no character
// table selection is sent.
class GenerateurEscPos final
{
public:
    explicit GenerateurEscPos(PapierEscPos papier);

    int largeurPoints() const;
    int caracteresParLigne() const;
    // floor((edge(k + w) − 5 − edge(k)) / 12) for the column spanning twelfths k to k + w.
    int capacite(int debut, int largeur) const;

    void
    texte(const QString& texte, AlignementEscPos alignement = AlignementEscPos::gauche, bool gras = false);
    // A text longer than its column continues on following rows, the other columns empty.
    void rangee(const QList<ColonneEscPos>& colonnes);
    void regle();
    void avance(int lignes);
    void couper();
    // Centred, in bands of 24 dots; a dot is black where the grey level over white is below 128.
    void image(const QImage& image);

    const QByteArray& octets() const { return m_octets; }

private:
    int bord(int douzieme) const;
    void style(int position, AlignementEscPos alignement, bool gras);

    PapierEscPos m_papier;
    QByteArray m_octets;
    AlignementEscPos m_alignement = AlignementEscPos::gauche;
    bool m_gras = false;
};
