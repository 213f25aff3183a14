# The sound manager on OpenAL.
