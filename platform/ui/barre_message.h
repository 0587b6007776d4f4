#pragma once

// The transient message bar at the bottom of the window (owned by the root view). afficherMessage()
// finds the bar of the window a widget is in, making one on the window when there is none.

#include <QWidget>

class QLabel;
class QTimer;

class BarreMessage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarreMessage)

public:
    enum class Genre { Info, Succes, Erreur };

    // parent: the view the bar stands at the bottom of; the bar follows its size.
    explicit BarreMessage(QWidget* parent);

    // Shows the text for dureeMs milliseconds (replacing any message shown).
    void afficher(const QString& texte, Genre genre = Genre::Info, int dureeMs = 4000);
    void masquer();
    QString texte() const;
    Genre genre() const { return m_genre; }

signals:
    void masquee();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void placer();

    QLabel* m_texte = nullptr;
    QTimer* m_minuterie = nullptr;
    Genre m_genre = Genre::Info;
};

void afficherMessage(QWidget* depuis,
                     const QString& texte,
                     BarreMessage::Genre genre = BarreMessage::Genre::Info,
                     int dureeMs = 4000);
