// In-memory stand-ins of the platform services for tests.
