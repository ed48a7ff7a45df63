#pragma once

namespace kova
{

// Shows the busy pointer while it lives and restores the previous pointer on
// every way out of the scope.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;

private:
    bool m_active = false;
};

} // namespace kova
