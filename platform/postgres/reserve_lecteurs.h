#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Readers (a read connection, with what reads through it) made on demand and kept: a thread takes one
// for a read and gives it back after, so there are never more than threads reading at once. Shared by
// the reading threads: the free ones are guarded by a mutex.
template <class Lecteur> class ReserveLecteurs
{
public:
    using Fabrique = std::function<std::unique_ptr<Lecteur>()>;

    explicit ReserveLecteurs(Fabrique fabrique)
        : m_fabrique(std::move(fabrique))
    {
    }
    ReserveLecteurs(const ReserveLecteurs&) = delete;
    ReserveLecteurs& operator=(const ReserveLecteurs&) = delete;

    // Throws what the factory throws when a new reader cannot be made.
    std::unique_ptr<Lecteur> prendre()
    {
        {
            const std::lock_guard verrou(m_verrou);
            if (!m_libres.empty()) {
                std::unique_ptr<Lecteur> l = std::move(m_libres.back());
                m_libres.pop_back();
                return l;
            }
        }
        return m_fabrique();
    }
    // Keeps the reader for the next read.
    void rendre(std::unique_ptr<Lecteur> lecteur)
    {
        const std::lock_guard verrou(m_verrou);
        m_libres.push_back(std::move(lecteur));
    }

protected:
    ~ReserveLecteurs() = default;

private:
    const Fabrique m_fabrique;
    std::mutex m_verrou;
    std::vector<std::unique_ptr<Lecteur>> m_libres; // guarded by m_verrou
};
