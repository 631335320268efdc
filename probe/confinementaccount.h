#pragma once

#include <QStringList>

// The child's own account of the confinement it put the tool under: a pipe whose writing end the
// child inherits, naming each layer once it is in place, and which closes when the child runs
// the tool (it is close-on-exec) or ends. So the parent learns what was applied, not what the
// system offers.
class ConfinementAccount
{
public:
    ConfinementAccount();
    ~ConfinementAccount();
    ConfinementAccount(const ConfinementAccount &) = delete;
    ConfinementAccount &operator=(const ConfinementAccount &) = delete;

    // Where the child names the layers.
    int writer() const { return m_writer; }
    // The layers named, in the order applied; for the parent once the tool has started.
    QStringList read();

private:
    int m_reader = -1;
    int m_writer = -1;
};
