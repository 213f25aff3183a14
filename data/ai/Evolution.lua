-- Parameters of the evolving AI plug-in (ai/Evolution.release.so).
-- The plug-in runs this script when it creates its first AI and then calls
-- SetParameters. Set the network shape first, then the sensor lists (the
-- input count is worked out from them).

function SetParameters()
  -- hidden layers, neurons per hidden layer, B (activation divisor),
  -- R (input range), H (ground-height limit), S (speed band), G (throttle
  -- gain), D (pitch with two outputs), A (activation amplitude),
  -- U (speed unit), four outputs, forward frame.
  -- The speed the network asks for spans -S .. 1 + S times U: with
  -- U = 25 m/s up to 30 m/s, above the bikes' top speed. With G = 1 / S the
  -- throttle a rider gets back from the speed it asks for is the one of the
  -- training set it learnt from. Four outputs: the riders also pitch and
  -- lean (leaning forward and into turns keeps the bike on its line).
  Neural.SetParameters(1, 16, 1.0, 1.0, 200.0, 0.2, 5.0, 0.0, 1.0, 2500.0, 1, 1)

  -- Ground heights sampled ahead of the bike and to its sides (x, y in the
  -- bike's forward frame: +y is the direction of travel, +x its right).
  Neural.SetGroundSamplesA(0, 300, 0, 600, -200, 400, 200, 400)
  -- Points where the rider looks for other bikes: 4 m ahead and 1 m ahead
  -- 2 m to either side. Most crashes are riders running into each other; a
  -- point senses a bike within 3 m of it, so a rider can see one in its way
  -- and steer or brake around it.
  Neural.SetGroundSamplesB(0, 400, -200, 100, 200, 100)
  -- Track points looked at, as distances along the track: out to 50 m,
  -- about the braking distance from top speed, so a rider sees a bend in
  -- time to slow down for it.
  Neural.SetGroundSamplesC(500, 1000, 2000, 3500, 5000)

  -- iterations, iterations per step, first and last learning rate. A
  -- population trained from a training set is one network learnt from the
  -- whole set (see "train one network" below).
  Neural.SetGenerateAIFromTrainingSetParameters(2000000, 1000, 0.05, 0.001)
  -- Rewards: central band, outer band, central reward, outside reward,
  -- crash, time-out. A pass inside the checkpoint's central band reports its
  -- offset ratio (0 at the centre, just under 1 at the band's edge); it earns
  -- the central reward up to the first value, then less linearly, reaching 0
  -- at the second. The second lies far beyond 1, so anywhere in the band a
  -- pass earns at least nine tenths of the central reward: a fast line
  -- through a bend may swing wide within the road. A pass outside the band
  -- earns half of it: a pass beyond a checkpoint's plane counts wherever the
  -- bike is, and at nine tenths the riders learnt to cut across the grass
  -- and run wide off the road, laps that were sometimes short and often
  -- long. A checkpoint is passed every metre, so a period's fitness is about
  -- ten times the metres ridden: the riders learn to go fast. A crash costs
  -- as much as 100 m of track, on top of the time the rider loses. So does a
  -- time-out, which puts a rider that stays outside the band back on the
  -- track.
  Neural.SetRewards(0.5, 6.0, 10, 5, -1000, -1000)

  -- mode, exploit, explore, period (s), population size, crossover, blend,
  -- mutation rate, mutation strength, train one network, elites,
  -- keep elite statistics, fitness-weighted statistics, spread scale,
  -- fill zero spreads, uniform exploit, uniform explore.
  -- The period of 240 s covers two laps of every shipped track, so each
  -- genome rides at least one whole lap per evaluation and its lap
  -- statistics count. Half the riders exploit the best genome, about a
  -- third explore: the field rides mostly good genomes while it goes on
  -- learning. A mutation changes a fifth of the weights by at most 30 %
  -- of their size, small steps away from a rider that already laps well.
  Evolution.SetParameters(0, 0.5, 0.3, 240, 20, 0.7, 0.3, 0.2, 0.3, 1, 2, 0, 0, 1.0, 1, 0, 1)
end
