#pragma once
// How the database worker runs a task: in a transaction of its own, in one it may share with the
// tasks queued next to it, or without one. Call sites name the kind (TTaskOptions::OwnTransaction()
// ...) instead of passing bare flags.

struct TTaskOptions
{
    // The task may share one transaction with the pooled tasks queued right after it.
    bool allowTransactionPooling = false;
    // The worker starts a transaction for the task (when none is open) and commits it at its end.
    bool startTransaction = true;
    // The task's transaction waits on locks held by others instead of failing at once.
    bool waitOnLocks = false;

    // In a transaction of its own, committed when the task ends.
    static TTaskOptions OwnTransaction() { return TTaskOptions{}; }
    // In a transaction shared with the pooled tasks queued right after it.
    static TTaskOptions PooledTransaction()
    {
        TTaskOptions options;
        options.allowTransactionPooling = true;
        return options;
    }
    // Without a transaction (the task does not touch the database, or manages its own).
    static TTaskOptions NoTransaction()
    {
        TTaskOptions options;
        options.startTransaction = false;
        return options;
    }
};

