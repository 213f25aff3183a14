-- Parameters of the plain neural-network AI base (one network per AI,
-- trained from a training set). See Evolution.lua for the meaning of each
-- value.

function SetParameters()
  Neural.SetParameters(1, 8, 1.0, 1.0, 200.0, 0.2, 4.0, 0.0, 1.0, 1000.0, 0, 1)
  Neural.SetGroundSamplesA(0, 300, 0, 600, -200, 400, 200, 400)
  Neural.SetGroundSamplesB()
  Neural.SetGroundSamplesC(300, 800, 1500, 2500)
  Neural.SetGenerateAIFromTrainingSetParameters(200000, 200, 0.05, 0.005)
  Neural.SetRewards(0.3, 1.5, 10, 1, -50, -20)
end
